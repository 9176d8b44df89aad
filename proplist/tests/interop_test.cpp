// Interop with an independent implementation, Debian's openstep_plist module
// (run by /usr/bin/python3 through tests/openstep_interop.py): files we
// write read there to equal values, and files it writes read here to equal
// values. Values are compared through a canonical byte form both sides make.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plist.h"
#include "support.h"

namespace {

using plist_test::A;
using plist_test::B;
using plist_test::M;
using plist_test::S;

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The same canonical form as openstep_interop.py makes.
std::string canonical(const plist::Value& v) {
    switch (v.kind()) {
        case plist::Kind::string:
            return "S" + std::to_string(v.text().size()) + ":" + std::string(v.text());
        case plist::Kind::data:
            return "D" + std::to_string(v.text().size()) + ":" + std::string(v.text());
        case plist::Kind::array: {
            std::string out = "A" + std::to_string(v.size()) + ":";
            for (std::size_t i = 0; i < v.size(); ++i) out += canonical(v.at(i));
            return out;
        }
        case plist::Kind::dictionary: {
            std::string out = "M" + std::to_string(v.size()) + ":";
            for (const auto& e : v.entries()) out += canonical(e.key) + canonical(e.value);
            return out;
        }
    }
    return {};
}

// Output of the companion script; fails the test when it does not run.
std::string run_python(const std::string& args) {
    std::string cmd = std::string("/usr/bin/python3 ") + PROPLIST_INTEROP_SCRIPT + " " + args;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    int status = pclose(pipe.release());
    EXPECT_EQ(status, 0) << cmd;
    return out;
}

class InteropTest : public plist_test::FolderTest {};

// Files that we write are read by the module to equal values.
TEST_F(InteropTest, ModuleReadsOurFiles) {
    std::string controls;
    for (int c = 1; c < 0x20; ++c) controls += static_cast<char>(c);
    controls += '\x7f';
    const std::vector<std::pair<const char*, plist::Value>> cases = {
        {"settings", M({{"Background", A({S("solid"), S("#203040")})},
                        {"Keys", M({{"Close", S("Control+q")}})},
                        {"Rules", A({M({{"Match", S("xterm")}}), A()})}})},
        {"escapes", M({{"q", S("a\"b\\c\nd\te\rf")}, {"controls", S(controls)}})},
        {"UTF-8", M({{"caf\xc3\xa9", S("\xe2\x82\xac \xf0\x9f\x98\x80 \xe6\x97\xa5")}})},
        // UTF-16 surrogates on their own, as "\UD800" reads without its pair.
        {"lone surrogates", M({{"a\xed\xa0\x80z", S("\xed\xb0\x80")},
                               {"two", S("\xed\xa0\x80\xed\xa0\x80")},
                               {"low then high", S("\xed\xb0\x80\xed\xaf\xbf")},
                               {"with UTF-8", S("caf\xc3\xa9 \xed\xa0\x80")}})},
        {"empty string and data", M({{"s", S("")}, {"d", B("")}})},
        {"data", A({B(std::string("\x00\x01\xfe\xff\x0f\xbd\x77\x77\x1c", 9)), B("\x01")})},
        {"keys needing quotes", M({{"", S("1")},
                                   {"a b", S("2")},
                                   {"x=y;z", S("3")},
                                   {"//c", S("4")},
                                   {"Control+q", S("5")}})},
        {"nesting", A({A({A({M({{"a", A({B("\x01"), M({{"b", S("c")}})})}})})}), M(), S("")})},
        {"top-level string", S("just one string")},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        std::string file = path("ours.plist");
        std::string why;
        ASSERT_TRUE(plist::save_to(value, file, why)) << why;
        EXPECT_EQ(run_python("read " + file), hex(canonical(value)) + "\n")
            << plist_test::slurp(file);
    }
}

// Files that the module writes (plain, raw Unicode and indented) read here
// to the values it wrote.
TEST_F(InteropTest, WeReadModuleFiles) {
    std::istringstream lines(run_python("write " + dir_));
    std::string name, want;
    int files = 0;
    while (lines >> name >> want) {
        SCOPED_TRACE(name);
        ++files;
        plist::Parsed p = plist::read_file(path(name));
        ASSERT_TRUE(p) << p.error.message();
        EXPECT_EQ(hex(canonical(p.value)), want) << plist_test::slurp(path(name));
    }
    EXPECT_GT(files, 0) << "the module wrote no files";
}

}  // namespace
