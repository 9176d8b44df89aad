// The rc-file reader: which key a piece sets, the value it gets, the pieces a
// file is cut into, and that no content can upset it.
#include "rcfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "xserver.h"

namespace {

using Value = std::optional<std::string>;

struct Actions {
    Value left, right, middle;
    bool operator==(const Actions&) const = default;
};

void PrintTo(const Actions& a, std::ostream* os) {
    auto show = [&](const char* key, const Value& v) {
        *os << key << "=" << (v ? testing::PrintToString(*v) : "unset") << " ";
    };
    show("left", a.left);
    show("right", a.right);
    show("middle", a.middle);
}

// The clock's table over three variables, in its order.
class RcTable {
public:
    ~RcTable() {
        for (char* s : {left_, right_, middle_}) std::free(s);
    }
    void parse(const std::string& path) { parse_rcfile(path.c_str(), keys_); }
    Actions actions() const { return {value(left_), value(right_), value(middle_)}; }

private:
    static Value value(const char* s) { return s ? Value(s) : std::nullopt; }
    char* left_ = nullptr;
    char* right_ = nullptr;
    char* middle_ = nullptr;
    const RcKey keys_[4] = {
        {"left", &left_}, {"right", &right_}, {"middle", &middle_}, {nullptr, nullptr}};
};

Actions parse_text(const std::string& text) {
    testx::TempDir dir;
    dir.write("rc", text);
    RcTable table;
    table.parse(dir / "rc");
    return table.actions();
}

struct RcCase {
    const char* name;
    std::string text;
    Actions expected;
};

// A literal with its NUL bytes, less the terminator.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// Each piece sets the first key of the table that occurs in it, to the text
// after the key past blanks, colons, tabs and newlines, up to "#" or the end
// of the line; the later assignment wins.
TEST(ParseRcfileTest, SetsTheValuesOfTheKeys) {
    const std::vector<RcCase> cases = {
        {"comment dropped, trailing blank kept",
         "left: xterm -e top #a comment\n",
         {"xterm -e top ", {}, {}}},
        {"key alone", "left\n", {"", {}, {}}},
        {"key and separators only", "right : \t:\n", {{}, "", {}}},
        {"separators then comment", "middle:  # not a value\n", {{}, {}, ""}},
        {"line starting with #", "# left xclock\n", {"xclock", {}, {}}},
        {"key inside a word", "lefty stuff # x\n", {"y stuff ", {}, {}}},
        {"table order beats position", "right xterm left:xclock\n", {"xclock", {}, {}}},
        {"left after right", "right: xeyes # left\n", {"", {}, {}}},
        {"other separators stay", "middle=xload\n", {{}, {}, "=xload"}},
        {"three keys, three lines", "left a\nright b\nmiddle c\n", {"a", "b", "c"}},
        {"later line wins", "left a\nleft b\n", {"b", {}, {}}},
        {"empty value clears", "left a\nleft\n", {"", {}, {}}},
        {"no key", "nothing here\n\n#\n", {}},
        {"case counts", "LEFT a\nLeft b\n", {}},
        {"no final newline", "left: xterm", {"xterm", {}, {}}},
        {"blanks before line end stay", "right x \t\n", {{}, "x \t", {}}},
        {"crlf keeps the carriage return", "left x\r\n", {"x\r", {}, {}}},
        // A line of 200 characters: a piece of 127, then the other 73 and the newline.
        {"value ends with the first piece",
         "left " + std::string(122, 'a') + std::string(73, 'b') + "\n",
         {std::string(122, 'a'), {}, {}}},
        {"key in the second piece", std::string(127, 'x') + "right: xclock\n", {{}, "xclock", {}}},
        {"127 characters then the newline alone",
         "left " + std::string(122, 'a') + "\nright r\n",
         {std::string(122, 'a'), "r", {}}},
        {"key cut by the piece boundary", std::string(125, 'x') + "left b\n", {}},
        {"nul ends the text of its piece", bytes("left a\0right b\nmiddle c\n"), {"a", {}, "c"}},
        {"binary bytes",
         bytes("\xff\xfe left \x01\x80\x7f # x\n\0\0\0"),
         {"\x01\x80\x7f ", {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_text(c.text), c.expected);
    }
}

// Over several files the later file wins; values it does not set stay.
TEST(ParseRcfileTest, LaterFilesOverrideEarlierOnes) {
    testx::TempDir dir;
    dir.write("etc", "left a\nright b\nmiddle c\n");
    dir.write("home", "left home\n");
    dir.write("fixed", "left fixed\nmiddle\n");
    RcTable table;
    table.parse(dir / "etc");
    table.parse(dir / "missing");
    table.parse(dir / "home");
    EXPECT_EQ(table.actions(), (Actions{"home", "b", "c"}));
    table.parse(dir / "fixed");
    table.parse(dir.path());  // a folder reads as nothing
    EXPECT_EQ(table.actions(), (Actions{"fixed", "b", ""}));
}

// Very long lines, long runs without a newline and random bytes are read to
// the end of the file; the last key set wins.
TEST(ParseRcfileTest, ReadsLargeAndBinaryFilesToTheEnd) {
    std::string text(1 << 20, 'q');
    for (std::size_t i = 0; i < text.size(); i += 977) text[i] = static_cast<char>((i * 131) % 256);
    text += "\nmiddle last";
    EXPECT_EQ(parse_text(text).middle, Value("last"));
}

}  // namespace
