// The reader and the two text forms: what each text reads as, what each value
// is written as, round trips, and every reader error with its whole message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plist.h"
#include "support.h"

namespace {

using plist_test::A;
using plist_test::B;
using plist_test::M;
using plist_test::S;

// Builds `depth` opening brackets, `inner`, then as many closing ones, so nested(2, "x") is
// "((x))". With no `inner` the innermost pair is an empty array.
std::string nested(int depth, std::string_view inner = "") {
    return std::string(static_cast<std::size_t>(depth), '(') + std::string(inner) +
           std::string(static_cast<std::size_t>(depth), ')');
}

// The starting A() is already level one, so the loop wraps it depth - 1 times and
// nested_value(512) is the tree that nested(512) reads as. A depth below 1 still gives one empty
// array.
plist::Value nested_value(int depth) {
    plist::Value v = A();
    for (int i = 1; i < depth; ++i) v = A({v});
    return v;
}

class ReaderTest : public plist_test::FolderTest {};

// `name` goes into the failure trace. `expected` is built with S, B, A and M and so does not
// depend on the reader under test.
struct ReadCase {
    const char* name;
    std::string text;
    plist::Value expected;
};

// Each text reads as the value beside it, from memory and from a file, and
// survives both written forms.
TEST_F(ReaderTest, ReadsEachForm) {
    // Octal escapes take at most three digits: \101 is 'A', \0 ends at the next backslash, \12 is
    // a newline before the x, and \1234 is \123 ('S') followed by a plain '4'. \U takes up to four
    // hex digits, so \U41 is 'A', while \Ug has none and leaves "Ug". Values that hold a NUL byte
    // are built with an explicit length, since a bare literal would end at the NUL.
    const std::vector<ReadCase> cases = {
        {"unquoted", "Abc_$+-./:09", S("Abc_$+-./:09")},
        {"slashes inside unquoted", "http://x/y", S("http://x/y")},
        {"quoted", "\"two words\"", S("two words")},
        {"empty string", "\"\"", S("")},
        {"simple escapes", R"("\a\b\f\n\r\t\v\\\"\'")", S("\a\b\f\n\r\t\v\\\"'")},
        {"other escaped characters stand for themselves", R"("\q\U\%")", S("qU%")},
        {"octal escapes", R"("\101\0\12x\1234")", S(std::string("A\0\nxS4", 6))},
        {"hex escapes", R"("\U41\U00e9\U20AC\Ug")", S("A\xc3\xa9\xe2\x82\xacUg")},
        {"surrogate pair", R"("\UD83D\UDE00")", S("\xf0\x9f\x98\x80")},
        {"lone surrogates", R"("\UD800x\UDC00\UD800\UD800")",
         S("\xed\xa0\x80x\xed\xb0\x80\xed\xa0\x80\xed\xa0\x80")},
        {"raw newline and UTF-8", "\"a\nb \xc3\xa9\xe2\x82\xac\"", S("a\nb \xc3\xa9\xe2\x82\xac")},
        {"data", "<0fbd7777 1c2735ae 01>", B("\x0f\xbd\x77\x77\x1c\x27\x35\xae\x01")},
        {"data with blanks anywhere and upper case", "< 0 F\nBD >", B("\x0f\xbd")},
        {"data in groups of eight digits", "<0FBD7777 1c2735Ae\t00ff10e9 9a 0b0c0d0e0f>",
         B(std::string("\x0f\xbd\x77\x77\x1c\x27\x35\xae\x00\xff\x10\xe9\x9a\x0b\x0c\x0d\x0e\x0f",
                       18))},
        {"empty data", "<>", B("")},
        {"array", "(a, \"b c\", <00>)", A({S("a"), S("b c"), B(std::string(1, '\0'))})},
        {"trailing comma", "(a, b,)", A({S("a"), S("b")})},
        {"empty array", "( )", A()},
        {"dictionary", "{a = b; \"c d\" = (e);}", M({{"a", S("b")}, {"c d", A({S("e")})}})},
        {"no ';' before '}'", "{a = b; c = d}", M({{"a", S("b")}, {"c", S("d")}})},
        {"empty dictionary", "{}", M()},
        {"repeated key: the later wins at the later place", "{a = 1; b = 2; a = 3;}",
         M({{"b", S("2")}, {"a", S("3")}})},
        {"keys differing in case are two keys", "{Key = 1; key = 2;}",
         M({{"Key", S("1")}, {"key", S("2")}})},
        {"comments and every white space", "/*x*/\t{ // y\n a /**/= \f\vb ;\r\n}// z",
         M({{"a", S("b")}})},
        {"byte-order mark", "\xef\xbb\xbf{a = b;}", M({{"a", S("b")}})},
        {"nesting of 512 levels", nested(512), nested_value(512)},
        {"settings file",
         "{\n    Background = (solid, \"#203040\");\n    Keys = {\n        Close = \"Control+q\";\n"
         "    };\n    Rules = (\n        {\n            Match = xterm;\n        },\n        ()\n"
         "    );\n}\n",
         M({{"Background", A({S("solid"), S("#203040")})},
            {"Keys", M({{"Close", S("Control+q")}})},
            {"Rules", A({M({{"Match", S("xterm")}}), A()})}})},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The ASSERT checks in expect_reads return from that helper and not from this test, so a
        // failing case does not keep the later ones from running.
        plist_test::expect_reads(dir_, c.text, c.expected);
    }
}

// Dictionaries of every size keep the same rules (repeated key, order),
// whether the reader checks their keys by a scan or through the index.
TEST_F(ReaderTest, DictionariesOfAnySizeKeepRules) {
    // `size` counts the entries in the text, not the distinct keys: size 12 writes k0 to k10 and
    // then k7 again, which leaves 11 keys. A size must be at least 9, or k7 would not occur twice.
    for (int size : {12, 16, 17, 40}) {
        SCOPED_TRACE(size);
        std::string text = "{";
        plist::Value expected = plist::Value::dictionary();
        for (int i = 0; i < size - 1; ++i) {
            text += "k" + std::to_string(i) + " = v" + std::to_string(i) + ";";
            // k7 is held back here and inserted after the loop, because a repeated key takes the
            // later place: for size 12 the order is k0 to k6, k8 to k10, k7. The order matters, as
            // expect_reads compares the saved bytes with file_text(expected).
            if (i != 7) expected.insert("k" + std::to_string(i), S("v" + std::to_string(i)));
        }
        text += "k7 = again;}";
        expected.insert("k7", S("again"));
        plist_test::expect_reads(dir_, text, expected);
    }
}

struct WriteCase {
    const char* name;
    plist::Value value;
    std::string one_line;
};

// The one-line form, token by token.
TEST(WriterTest, OneLineForm) {
    // Bytes 0x01 to 0x1f and 0x7f; NUL has a case of its own below. Tab, newline and carriage
    // return are written with their letters and the others as octal, even 0x07, which the reader
    // would also take as \a.
    std::string all_controls;
    for (int c = 1; c < 0x20; ++c) all_controls += static_cast<char>(c);
    all_controls += '\x7f';
    // Octal escapes are written with all three digits, so a digit that follows in the string
    // cannot be read as part of the escape. Data is grouped by four bytes: nine bytes give two
    // groups of eight digits and one of two. A dictionary has ';' after its last entry too, while
    // an array has no comma after its last element.
    const std::vector<WriteCase> cases = {
        {"bare string", S("Abc_$-./:09"), "Abc_$-./:09"},
        {"plus needs quotes", S("Control+q"), "\"Control+q\""},
        {"blank needs quotes", S("a b"), "\"a b\""},
        {"empty string", S(""), "\"\""},
        {"leading // would be a comment", S("//x"), "\"//x\""},
        {"inner // stays bare", S("a//b"), "a//b"},
        {"quote and backslash", S("a\"b\\c"), R"("a\"b\\c")"},
        {"control bytes", S(all_controls),
         R"("\001\002\003\004\005\006\007\010\t\n\013\014\r\016\017\020\021\022\023\024\025\026\027\030\031\032\033\034\035\036\037\177")"},
        {"NUL byte", S(std::string("a\0b", 3)), R"("a\000b")"},
        {"UTF-8 unchanged", S("\xc3\xa9t\xc3\xa9"), "\"\xc3\xa9t\xc3\xa9\""},
        // UTF-16 surrogates on their own, as "\UD800" without its pair reads,
        // are escaped in a string that is otherwise UTF-8; a string that is
        // not (Latin-1, say) or holds a high and a low surrogate in a row
        // keeps its bytes.
        {"lone surrogate", S("a\xed\xa0\x80z"), R"("a\UD800z")"},
        {"low surrogate, then high", S("\xed\xb0\x80\xed\xaf\xbf"), R"("\UDC00\UDBFF")"},
        {"surrogate among UTF-8", S("\xc3\xa9\xed\xbf\xbf\xf0\x9f\x98\x80"),
         "\"\xc3\xa9\\UDFFF\xf0\x9f\x98\x80\""},
        {"surrogate in a key", M({{"\xed\xa0\x80", S("v")}}), R"({"\UD800" = v;})"},
        {"Latin-1 keeps its bytes", S("caf\xe9 \xed\xa0\x80"), "\"caf\xe9 \xed\xa0\x80\""},
        {"surrogate pair keeps its bytes", S("\xed\xa0\xbd\xed\xb8\x80"),
         "\"\xed\xa0\xbd\xed\xb8\x80\""},
        {"cut-short surrogate keeps its bytes", S("\xed\xa0\x80\xed\xa0"),
         "\"\xed\xa0\x80\xed\xa0\""},
        {"data", B("\x0f\xbd\x77\x77\x1c\x27\x35\xae\x01"), "<0fbd7777 1c2735ae 01>"},
        {"data of four bytes", B("\xde\xad\xbe\xef"), "<deadbeef>"},
        {"empty data", B(""), "<>"},
        {"array", A({S("a"), S("b"), S("c")}), "(a, b, c)"},
        {"empty array", A(), "()"},
        {"dictionary", M({{"a", S("b")}, {"c", S("d")}}), "{a = b; c = d;}"},
        {"empty dictionary", M(), "{}"},
        {"key needing quotes", M({{"a b", S("")}}), "{\"a b\" = \"\";}"},
        {"nesting", A({M({{"k", A({B("\x01")})}}), A()}), "({k = (<01>);}, ())"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plist::describe(c.value), c.one_line);
    }
    // A default-made value is written as no text at all, unlike the empty string, which gives two
    // quotes. The reader would refuse that result as "empty text".
    EXPECT_EQ(plist::describe(plist::Value()), "");
}

struct FileFormCase {
    const char* name;
    plist::Value value;
    std::string file;
};

// The file form: entries and non-flat array elements on lines of their own,
// four blanks per level, flat arrays on one line, a final newline.
TEST(WriterTest, FileForm) {
    // An array is flat when it holds just strings and data. One container inside, even an empty
    // one, puts each element on its own line, as with Rules below; the inner (x) of the nested
    // array is itself flat and stays whole. Commas stand between elements, with none after the
    // last.
    const std::vector<FileFormCase> cases = {
        {"string", S("a b"), "\"a b\"\n"},
        {"empty dictionary", M(), "{}\n"},
        {"empty array", A(), "()\n"},
        {"flat array stays on one line", A({S("a"), B("\x01\x02")}), "(a, <0102>)\n"},
        {"settings",
         M({{"Background", A({S("solid"), S("#203040")})},
            {"Keys", M({{"Close", S("Control+q")}})},
            {"Rules", A({M({{"Match", S("xterm")}}), A()})}}),
         "{\n"
         "    Background = (solid, \"#203040\");\n"
         "    Keys = {\n"
         "        Close = \"Control+q\";\n"
         "    };\n"
         "    Rules = (\n"
         "        {\n"
         "            Match = xterm;\n"
         "        },\n"
         "        ()\n"
         "    );\n"
         "}\n"},
        {"array of arrays at the top", A({A({S("x")}), M()}), "(\n    (x),\n    {}\n)\n"},
        {"empty containers inside", M({{"a", M()}, {"b", A()}}),
         "{\n    a = {};\n    b = ();\n}\n"},
    };
    for (const FileFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plist::file_text(c.value), c.file);
    }
    // No value gives no text, so even the final newline is absent.
    EXPECT_EQ(plist::file_text(plist::Value()), "");
}

class RoundTripTest : public plist_test::FolderTest {};

// Reading what was written gives an equal tree, and writing that tree gives
// the same bytes, for values that stress quoting and escapes.
TEST_F(RoundTripTest, WrittenValuesReadBack) {
    std::string every_byte;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
    const std::vector<std::pair<const char*, plist::Value>> cases = {
        {"escapes", S("tab\there \"quoted\" back\\slash\nnew\rret\a\x7f")},
        {"every byte in a string", S(every_byte)},
        {"every byte in data", B(every_byte)},
        {"UTF-8", S("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \xe6\x97\xa5\xe6\x9c\xac")},
        // Escaped or not, surrogates read back to the bytes they were.
        {"surrogates", A({S("a\xed\xa0\x80z"), S("\xed\xb0\x80\xed\xa0\x80\\UDC00"),
                          S("\xed\xa0\x80\xed\xa0\x80"), S("caf\xe9 \xed\xa0\x80"),
                          S("\xed\xa0\xbd\xed\xb8\x80"), S("\xed\xa0\x80\xed\xa0")})},
        {"empty string and data", A({S(""), B("")})},
        {"keys that need quotes", M({{"", S("empty")},
                                     {"a b", S("1")},
                                     {"x=y", S("2")},
                                     {"x;y", S("3")},
                                     {"//c", S("4")},
                                     {"/*c*/", S("5")},
                                     {"+", S("6")},
                                     {"\xc3\xa9", S("7")},
                                     {"(", S("8")}})},
        {"nesting", M({{"a", A({M({{"b", A({A({S("c")}), B("\x01")})}}), M()})}})},
        {"deep", nested_value(512)},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        // The text read is the writer's own output here, so a form that reads back wrongly fails
        // at the first comparison in expect_reads. Both forms are used as the starting text, since
        // they lay out the same value differently.
        plist_test::expect_reads(dir_, plist::file_text(value), value);
        plist_test::expect_reads(dir_, plist::describe(value), value);
    }
}

// Strings and data from 16 MiB up keep their length in a word of its own:
// they are built, compared, copied, written, read back and used as keys as
// any other, on both sides of that size.
TEST(LargeTextTest, ReadAndWrittenOnBothSidesOf16MiB) {
    // 16777216 bytes. The sizes tried are one below it, the limit itself and five above.
    constexpr std::size_t kLimit = std::size_t{1} << 24;
    for (std::size_t size : {kLimit - 1, kLimit, kLimit + 5}) {
        SCOPED_TRACE(size);
        std::string text(size, 'a');
        // Letters set at uneven steps make lost or shifted blocks show up, which a run of 'a'
        // would hide: index 0 gets 'a', 4099 gets 'r' (4099 % 26 is 17).
        for (std::size_t i = 0; i < size; i += 4099) text[i] = static_cast<char>('a' + i % 26);
        text[size / 2] = ' ';   // quoted
        text[size - 2] = '\n';  // and an escape near the end
        // The loop may have put another letter in the last place. The comparisons below change
        // this byte to 'B' and 'A' and need it to be 'a'.
        text[size - 1] = 'a';
        std::string bytes(size, '\0');
        // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0 and
        // byte 256 is 1. The cast keeps the low eight bits.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);

        const plist::Value string = S(text);
        const plist::Value data = B(bytes);
        ASSERT_EQ(string.text().size(), size);
        // Comparing inside ASSERT_TRUE keeps the 16 MiB texts out of a failure message, where
        // ASSERT_EQ would print them.
        ASSERT_TRUE(string.text() == text);
        // This looks one byte past the text: a value must keep a NUL there, which the length does
        // not count.
        ASSERT_EQ(string.text().data()[size], '\0');
        ASSERT_TRUE(data.text() == bytes);
        EXPECT_TRUE(plist::equal(string.deep_copy(), string));
        std::string other = text;
        // Just the last byte differs, so a comparison that stops early would wrongly call the two
        // equal.
        other[size - 1] = 'B';
        EXPECT_FALSE(plist::equal(S(other), string));
        other[size - 1] = 'A';  // where `text` has 'a'
        EXPECT_TRUE(plist::equal(S(other), string, plist::Compare::ignore_case));

        plist::Value dict = M({{"s", string}, {"d", data}});
        // The same long string is now both a value, under "s", and a key, so the writer and reader
        // handle it in both places.
        dict.insert(string, S("a long key"));
        const plist::Parsed back = plist::read_text(plist::file_text(dict));
        ASSERT_TRUE(back) << back.error.message();
        ASSERT_TRUE(plist::equal(back.value, dict));
        EXPECT_EQ(back.value.get("s").text().size(), size);
        EXPECT_EQ(back.value.get("d").text().size(), size);
        // `other` still ends in 'A' where the stored key ends in 'a', so the entry is found
        // through the comparison that ignores case and not by an exact match.
        EXPECT_EQ(back.value.get(S(other), plist::Compare::ignore_case).text(), "a long key");
        const plist::Parsed one_line = plist::read_text(plist::describe(dict));
        ASSERT_TRUE(one_line) << one_line.error.message();
        EXPECT_TRUE(plist::equal(one_line.value, dict));
    }
}

// `message` is the whole message in the text test. In the file test it is the part after the path
// and so starts with ':'.
struct ErrorCase {
    std::string text;
    std::string message;
};

// Every reader error is one line "LINE:COLUMN: what" for text.
TEST(ReaderErrorTest, TextErrors) {
    // Unterminated items are reported where they open: in {a = "x;} the quote is at column 6. A
    // wrong token is reported at its own place. A byte-order mark takes up no column. For depth,
    // the position is that of the bracket opening level 513: three dictionaries take 15 characters
    // and three levels, so the 510th '(' stands at column 525.
    const std::vector<ErrorCase> cases = {
        {"\"abc", "1:1: unterminated string"},
        {"{a = \"x;}", "1:6: unterminated string"},
        {"\"abc\\", "1:1: unterminated string"},
        {"/* x", "1:1: unterminated comment"},
        {"(a, /* x *", "1:5: unterminated comment"},
        {"{a b;}", "1:4: expected '=' after key, saw 'b'"},
        {"{a;}", "1:3: expected '=' after key, saw ';'"},
        {"{\n    a = b;\n    c d;\n}", "3:7: expected '=' after key, saw 'd'"},
        {"<0f1>", "1:1: bad data: odd number of hex digits"},
        {"<0fzz>", "1:4: bad data: expected a hex digit, saw 'z'"},
        {"<0f", "1:1: unterminated data"},
        {"a b", "1:3: expected end of input after the value, saw 'b'"},
        {"{a = b;} }", "1:10: expected end of input after the value, saw '}'"},
        {"\xef\xbb\xbf"
         "a b",
         "1:3: expected end of input after the value, saw 'b'"},
        {"", "1:1: empty text"},
        {"  // only\n/* comments */\n", "3:1: empty text"},
        {nested(513), "1:513: nesting deeper than 512 levels"},
        {"{a = {b = {c = " + nested(510) + ";};};}", "1:525: nesting deeper than 512 levels"},
        {")", "1:1: expected a value, saw ')'"},
        {"(a,,)", "1:4: expected a value, saw ','"},
        {"{a = ;}", "1:6: expected a value, saw ';'"},
        {"{a = ", "1:6: expected a value, saw end of input"},
        {"{a = b c = d;}", "1:8: expected ';' after value, saw 'c'"},
        {"(a b)", "1:4: expected ',' or ')' in array, saw 'b'"},
        {"{<00> = a;}", "1:2: expected a key, saw '<'"},
        {"(a, b", "1:1: unterminated array"},
        {"{a = b;", "1:1: unterminated dictionary"},
        {"{a", "1:1: unterminated dictionary"},
        {R"("\400")", "1:2: octal escape above \\377"},
        {"\x01", "1:1: expected a value, saw byte 0x01"},
        {"\xc3\xa9", "1:1: expected a value, saw byte 0xc3"},
    };
    for (const ErrorCase& c : cases) {
        // The trace is cut to 60 characters because the nesting cases are over a thousand brackets
        // long.
        SCOPED_TRACE(c.text.substr(0, 60));
        plist::Parsed p = plist::read_text(c.text);
        // If a text is read without error the whole test stops here, as there is no error to
        // compare.
        ASSERT_FALSE(p);
        EXPECT_EQ(p.error.message(), c.message);
        // With no file there is no path, and the message starts straight at the line number.
        EXPECT_TRUE(p.error.path.empty());
    }
}

class ReaderFileErrorTest : public plist_test::FolderTest {};

// For a file the message starts with its path; a file that cannot be opened
// gives "PATH: reason".
TEST_F(ReaderFileErrorTest, FileErrors) {
    // Input without a value is called "empty file" here, where read_text says "empty text". The
    // position is where the input ended, so one comment line gives 2:1.
    const std::vector<ErrorCase> cases = {
        {"", ":1:1: empty file"},
        {"// nothing\n", ":2:1: empty file"},
        {"{\n  a = \"open\n", ":2:7: unterminated string"},
        {"{a = b;}\n(x)", ":2:1: expected end of input after the value, saw '('"},
    };
    // All cases share this file. spill truncates it first, so a shorter case keeps no bytes of the
    // one before.
    std::string file = path("bad.plist");
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        plist_test::spill(file, c.text);
        plist::Parsed p = plist::read_file(file);
        ASSERT_FALSE(p);
        EXPECT_EQ(p.error.message(), file + c.message);
    }
    // Failures of the system have no line or column, just the path and the system's own wording
    // for the error.
    EXPECT_EQ(plist::read_file(path("missing.plist")).error.message(),
              path("missing.plist") + ": No such file or directory");
    // Linux allows a directory to be opened for reading and refuses the read itself, so this error
    // can arise after a successful open.
    EXPECT_EQ(plist::read_file(dir_).error.message(), dir_ + ": Is a directory");
}

}  // namespace
