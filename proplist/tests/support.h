// Helpers shared by the property-list tests: value builders (S, B, A, M), a
// fresh folder per test with a private HOME, file helpers, and the strong
// reader helper `expect_reads`.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plist.h"

namespace plist_test {

inline plist::Value S(std::string_view text) { return plist::Value::string(text); }
inline plist::Value B(std::string_view bytes) { return plist::Value::data(bytes); }
inline plist::Value A(std::initializer_list<plist::Value> items = {}) {
    return plist::Value::array(std::vector<plist::Value>(items));
}
// A dictionary filled in order with exact inserts.
inline plist::Value M(
    std::initializer_list<std::pair<std::string_view, plist::Value>> entries = {}) {
    plist::Value d = plist::Value::dictionary();
    for (const auto& [key, value] : entries) d.insert(key, value);
    return d;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void spill(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder of its own for every test, with HOME and GNUSTEP_USER_ROOT
// pointing inside it; removed afterwards.
class FolderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "proplist-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::filesystem::create_directory(dir_ + "/home");
        setenv("HOME", (dir_ + "/home").c_str(), 1);
        setenv("GNUSTEP_USER_ROOT", (dir_ + "/home/GNUstep").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(std::string_view name) const { return dir_ + "/" + std::string(name); }
    // Names in the folder, sorted: shows stray temporary files.
    std::vector<std::string> listing(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
};

// Reads `text` from memory and from a file and compares both with
// `expected`; then writes each text form, reads it back, compares, and
// checks that writing again gives the same bytes; then saves and compares the
// saved bytes with the file form.
inline void expect_reads(const std::string& folder, std::string_view text,
                         const plist::Value& expected) {
    plist::Parsed from_text = plist::read_text(text);
    ASSERT_TRUE(from_text) << from_text.error.message();
    EXPECT_TRUE(plist::equal(from_text.value, expected))
        << "read " << plist::describe(from_text.value) << "\nwant " << plist::describe(expected);

    std::string file = folder + "/expect_reads.plist";
    spill(file, text);
    plist::Parsed from_file = plist::read_file(file);
    ASSERT_TRUE(from_file) << from_file.error.message();
    EXPECT_TRUE(plist::equal(from_file.value, expected));
    EXPECT_EQ(from_file.value.filename(), file);

    for (auto form : {&plist::describe, &plist::file_text}) {
        std::string written = form(from_text.value);
        plist::Parsed again = plist::read_text(written);
        ASSERT_TRUE(again) << again.error.message() << "\nin: " << written;
        EXPECT_TRUE(plist::equal(again.value, expected)) << "written: " << written;
        EXPECT_EQ(form(again.value), written);
    }

    std::string why;
    std::string saved = folder + "/expect_reads.saved";
    ASSERT_TRUE(plist::save_to(from_file.value, saved, why)) << why;
    EXPECT_EQ(slurp(saved), plist::file_text(expected));
}

}  // namespace plist_test
