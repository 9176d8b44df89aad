// Model-level tests from fixture folders. Each folder under fixtures/ holds:
//   in/        (optional) files copied into a fresh Defaults folder (domain "Demo")
//   builddef   optional: the "-builddef" source, given by its path
//   expected   status, change count, standard output, standard error and the
//              model, in sections (see `result_text`)
//   after/     (absent: none) every file the Defaults folder must hold afterwards, byte for
//              byte; no other file may be there
// "$DEFAULTS/" in expected texts stands for the Defaults folder.
// EDITOR_FIXTURES_UPDATE=1 rewrites `expected` and `after/` from the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(EDITOR_FIXTURES))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string result_text(int status, int changes, const std::string& out, const std::string& err,
                        const std::string& model) {
    return "status: " + std::to_string(status) + "\nchanges: " + std::to_string(changes) +
           "\n--- stdout\n" + out + "--- stderr\n" + err + "--- model\n" + model;
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, StartUpGivesExpectedOutput) {
    fs::path dir = fs::path(EDITOR_FIXTURES) / GetParam();
    model_test::temp_home home;
    if (fs::exists(dir / "in"))
        for (const auto& f : fs::directory_iterator(dir / "in"))
            fs::copy_file(f.path(), home.defaults_dir() / f.path().filename());
    std::optional<std::string> builddef;
    if (fs::exists(dir / "builddef")) builddef = (dir / "builddef").string();

    model_test::capture cap;
    std::unique_ptr<model::editor> ed;
    int status = model_test::run_startup(cap, "Demo", builddef, ed);
    std::string folder = home.defaults_dir().string() + "/";
    auto generic = [&](const std::string& s) {
        std::string t = replace_all(s, folder, "$DEFAULTS/");
        return builddef ? replace_all(t, *builddef, "$BUILDDEF") : t;
    };
    std::string actual = result_text(status, cap.run.meta_changes, generic(cap.out.str()),
                                     generic(cap.err.str()), ed ? model_test::dump_model(*ed) : "");

    if (std::getenv("EDITOR_FIXTURES_UPDATE")) {
        std::ofstream(dir / "expected", std::ios::binary) << actual;
        fs::remove_all(dir / "after");
        for (const auto& f : fs::directory_iterator(home.defaults_dir())) {
            fs::create_directories(dir / "after");
            fs::copy_file(f.path(), dir / "after" / f.path().filename());
        }
        return;
    }
    EXPECT_EQ(actual, model_test::read_file(dir / "expected"));
    std::vector<std::string> present, wanted;
    for (const auto& f : fs::directory_iterator(home.defaults_dir()))
        present.push_back(f.path().filename().string());
    if (fs::exists(dir / "after"))
        for (const auto& f : fs::directory_iterator(dir / "after"))
            wanted.push_back(f.path().filename().string());
    std::sort(present.begin(), present.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(present, wanted);
    for (const std::string& name : wanted) {
        SCOPED_TRACE(name);
        EXPECT_EQ(home.read(name), model_test::read_file(dir / "after" / name));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, Fixture, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
