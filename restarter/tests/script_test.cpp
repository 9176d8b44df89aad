// Tests of the display-free core: host matching, size conversion, the shell
// form of words (checked by running generated scripts through the shells)
// and the script text byte for byte.
#include "script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "argdump.h"
#include "xserver.h"

namespace lunket {
namespace {

using Words = std::vector<std::string>;

// A client's machine name counts when it equals the whole host name or the
// part before the first full stop, letter case significant.
TEST(HostTest, MatchesWholeNameOrNodePart) {
    struct Case {
        std::string host, machine;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"alpha.beta.gamma", "alpha.beta.gamma", true},
        {"alpha.beta.gamma", "alpha", true},
        {"alpha.beta.gamma", "alpha.beta", false},
        {"alpha.beta.gamma", "ALPHA.beta.gamma", false},
        {"alpha.beta.gamma", "Alpha", false},
        {"alpha.beta.gamma", "", false},
        {"alpha", "alpha", true},
        {"alpha", "alpha.beta.gamma", false},
        {"alpha", "alph", false},
        {"alpha", "", false},
        {".hidden", "", true},
        {".hidden", ".hidden", true},
        {".hidden", "hidden", false},
        {"node.", "node", true},
        {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("host '" + c.host + "', machine '" + c.machine + "'");
        EXPECT_EQ(Host(c.host).matches(c.machine), c.matches);
    }
}

// Sizes are taken in resize increments after the base size, only when the
// supplied mask holds the increments, and never fall below 0.
TEST(SizeTest, ConvertsByIncrementsAndBaseSize) {
    const long inc = kResizeIncSupplied, base = kBaseSizeSupplied;
    struct Case {
        const char* name;
        unsigned width, height;
        std::optional<SizeHints> hints;
        Size expected;
    };
    const std::vector<Case> cases = {
        {"no hints: pixels", 490, 316, std::nullopt, {490, 316}},
        {"mask without increments: pixels", 490, 316, SizeHints{base, 6, 13, 10, 4}, {490, 316}},
        {"18 fields: base then increments",
         490,
         316,
         SizeHints{inc | base, 6, 13, 10, 4},
         {80, 24}},
        {"remainder dropped", 495, 316, SizeHints{inc | base, 6, 13, 10, 4}, {80, 24}},
        {"15 fields: no base subtracted", 490, 316, SizeHints{inc, 6, 13, 10, 4}, {81, 24}},
        {"zero increments count as 1", 490, 316, SizeHints{inc | base, 0, 0, 10, 4}, {480, 312}},
        {"negative increments count as 1",
         490,
         316,
         SizeHints{inc | base, -3, -1, 10, 4},
         {480, 312}},
        {"smaller than base: 0", 5, 3, SizeHints{inc | base, 6, 13, 10, 4}, {0, 0}},
        // Short of the base size by more than an increment, so that only the
        // floor at 0, not the integer division, gives 0.
        {"far below base: 0", 5, 3, SizeHints{inc | base, 6, 13, 40, 60}, {0, 0}},
        {"below base, unit increments: 0", 5, 3, SizeHints{inc | base, 1, 0, 10, 4}, {0, 0}},
        {"below base in one direction only", 5, 316, SizeHints{inc | base, 6, 13, 40, 4}, {0, 24}},
        {"exactly base: 0", 10, 4, SizeHints{inc | base, 6, 13, 10, 4}, {0, 0}},
        {"negative base adds", 20, 20, SizeHints{inc | base, 1, 1, -5, -10}, {25, 30}},
        {"largest window", 65535, 65535, SizeHints{inc | base, 1, 1, 0, 0}, {65535, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(size_in_increments(c.width, c.height, c.hints), c.expected);
    }
}

// Plain words are written unchanged, every other word between single quotes
// with each quote as '\'', and reserved words in first place quoted.
TEST(ShellWordTest, QuotesWhatIsNotPlain) {
    struct Case {
        std::string word;
        bool first;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/usr/bin/xterm", true, "/usr/bin/xterm"},
        {"-fn", false, "-fn"},
        {"a-Z_0.9/+,:@%", false, "a-Z_0.9/+,:@%"},
        {"two words", false, "'two words'"},
        {"it's", false, "'it'\\''s'"},
        {"'", false, "''\\'''"},
        {"", false, "''"},
        {"", true, "''"},
        {"$HOME", false, "'$HOME'"},
        {"a=b", true, "'a=b'"},
        {"~", false, "'~'"},
        {"caf\xc3\xa9", false, "'caf\xc3\xa9'"},
        {"if", true, "'if'"},
        {"if", false, "if"},
        {"coproc", true, "'coproc'"},
        {"while", true, "'while'"},
        {"If", true, "If"},
        {"iff", true, "iff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("word '" + c.word + "'");
        EXPECT_EQ(shell_word(c.word, c.first), c.expected);
    }
}

Client client(Words command, unsigned w = 100, unsigned h = 50, int x = 10, int y = 20,
              std::optional<SizeHints> hints = std::nullopt) {
    return Client{std::move(command), w, h, x, y, hints};
}

// A command line holds every word in shell form followed by one blank, with
// the geometry after the program name unless a word is exactly "-geometry".
TEST(CommandLineTest, AddsGeometryUnlessPresent) {
    struct Case {
        const char* name;
        Client client;
        std::string expected;
    };
    const SizeHints xterm{kResizeIncSupplied | kBaseSizeSupplied, 6, 13, 10, 4};
    const std::vector<Case> cases = {
        {"the example", client({"prog", "-n", "work"}, 490, 316, 100, 50, xterm),
         "prog -geometry 80x24+100+50 -n work "},
        {"program name only", client({"xclock"}), "xclock -geometry 100x50+10+20 "},
        {"geometry first", client({"-geometry", "1x1", "x"}), "-geometry 1x1 x "},
        {"geometry in between", client({"xterm", "-geometry", "80x24", "-e", "top"}),
         "xterm -geometry 80x24 -e top "},
        {"geometry last", client({"xterm", "-fn", "fixed", "-geometry"}),
         "xterm -fn fixed -geometry "},
        {"shortened form counts not", client({"xterm", "-geom", "80x24"}),
         "xterm -geometry 100x50+10+20 -geom 80x24 "},
        {"longer form counts not", client({"xterm", "-geometryx"}),
         "xterm -geometry 100x50+10+20 -geometryx "},
        {"quoted geometry counts not", client({"xterm", "'-geometry'"}),
         "xterm -geometry 100x50+10+20 ''\\''-geometry'\\''' "},
        {"negative position", client({"xeyes"}, 80, 24, -10, -5), "xeyes -geometry 80x24+-10+-5 "},
        {"quoted words", client({"my prog", "", "a b"}),
         "'my prog' -geometry 100x50+10+20 '' 'a b' "},
        {"reserved first", client({"time", "time"}), "'time' -geometry 100x50+10+20 time "},
        {"no words", client({}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(command_line(c.client), c.expected);
    }
}

// The script is "#!/bin/sh", the command lines joined by "&" and a newline,
// and a final newline; with no client an empty line follows "#!/bin/sh".
TEST(ScriptTest, JoinsCommandLines) {
    struct Case {
        const char* name;
        std::vector<Client> clients;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"none", {}, "#!/bin/sh\n\n"},
        {"only clients without words", {client({}), client({})}, "#!/bin/sh\n\n"},
        {"one", {client({"xclock"})}, "#!/bin/sh\nxclock -geometry 100x50+10+20 \n"},
        {"three among wordless ones",
         {client({}), client({"a"}), client({}), client({"b", "-x"}), client({"c"}), client({})},
         "#!/bin/sh\n"
         "a -geometry 100x50+10+20 &\n"
         "b -geometry 100x50+10+20 -x &\n"
         "c -geometry 100x50+10+20 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script(c.clients), c.expected);
    }
}

TEST(FailureTest, MessagesNameTheProgram) {
    EXPECT_EQ(failure_message(Failure::no_host_name, "./lunket"),
              "./lunket: could not get HOSTNAME environment variable");
    EXPECT_EQ(failure_message(Failure::no_display, "lunket"), "lunket: could not open display\n");
    EXPECT_EQ(failure_message(Failure::no_window_list, "/bin/lunket"),
              "/bin/lunket: XQueryTree() failed\n");
}

// Words that a shell would otherwise split, expand, glob or take for syntax.
const Words kNastyWords = {
    "two words",
    " ",
    "  lead and trail  ",
    "tab\there",
    "new\nline",
    "trailing\n",
    "'",
    "it's",
    "''",
    "'\\''",
    "\"dq\"",
    "$HOME",
    "${PATH}",
    "$(echo hi)",
    "`echo hi`",
    "$",
    "*",
    "?",
    "[a]*",
    "~",
    "~root",
    "a=b",
    "#hash",
    "x#y",
    "!",
    "!!",
    "&",
    "&&",
    ";",
    "|",
    "<in",
    ">out",
    "(",
    ")",
    "{",
    "}",
    "\\",
    "\\n",
    "back\\slash'",
    "caf\xc3\xa9",
    "\xff\xfe\x80",
    "\x01\x1b[0m",
    "\x7f",
    "",
    "--",
    "-",
    "%s%n",
    "if",
    "then",
    "-geometr",
};

// The shells that must read the words back: /bin/sh always, bash when here.
std::vector<std::string> shells() {
    std::vector<std::string> found = {"/bin/sh"};
    for (const char* s : {"/bin/bash", "/usr/bin/bash"})
        if (access(s, X_OK) == 0) return found.push_back(s), found;
    return found;
}

// Runs `text` as a script in `dir` with only `dir` on PATH; what the argdump
// helpers it started wrote.
std::vector<Words> run_script(const std::string& shell, const testx::TempDir& dir,
                              const std::string& text) {
    dir.write("restart.sh", text);
    auto result = testx::run({shell, dir / "restart.sh"}, {"PATH=" + dir.path()});
    EXPECT_EQ(result.status, 0) << result.err;
    return argdump::parse(result.out);
}

// Every written word reaches the started program byte for byte, in any place.
TEST(ShellWordTest, ShellsReadEveryWordBack) {
    testx::TempDir dir;
    Words command = {ARGDUMP};
    command.insert(command.end(), kNastyWords.begin(), kNastyWords.end());
    Words expected = {"-geometry", "100x50+10+20"};
    expected.insert(expected.end(), kNastyWords.begin(), kNastyWords.end());
    for (const std::string& shell : shells()) {
        SCOPED_TRACE(shell);
        EXPECT_EQ(run_script(shell, dir, script({client(command)})), std::vector<Words>{expected});
    }
}

// A first word, reserved or strange, runs as the command of its line.
TEST(ShellWordTest, FirstWordRunsAsCommand) {
    Words names = {"case",   "coproc", "do",        "done",        "elif",  "else",
                   "esac",   "fi",     "for",       "function",    "if",    "in",
                   "select", "then",   "time",      "until",       "while", "two words",
                   "it's",   "$HOME",  "*",         "!",           "{",     "[[",
                   "a=b",    "~",      "new\nline", "caf\xc3\xa9", "\xff",  "-dash"};
    testx::TempDir dir;
    for (const std::string& name : names) std::filesystem::copy_file(ARGDUMP, dir / name);
    std::string strange_path = dir / "sub dir $x 'q'";
    std::filesystem::create_directory(strange_path);
    std::filesystem::copy_file(ARGDUMP, strange_path + "/prog");
    names.push_back(strange_path + "/prog");

    for (const std::string& shell : shells()) {
        for (const std::string& name : names) {
            SCOPED_TRACE(shell + " running '" + name + "'");
            EXPECT_EQ(run_script(shell, dir, script({client({name, "if", "arg"})})),
                      (std::vector<Words>{{"-geometry", "100x50+10+20", "if", "arg"}}));
        }
    }
}

// Every line runs, all but the last in the background, and a line with its
// own geometry keeps it.
TEST(ScriptTest, ShellRunsEveryLine) {
    testx::TempDir dir;
    std::vector<Client> clients = {client({ARGDUMP, "one"}), client({}),
                                   client({ARGDUMP, "-geometry", "5x5+1+1", "two"}),
                                   client({ARGDUMP, "three"}, 7, 8, -1, -2)};
    auto runs = run_script("/bin/sh", dir, script(clients));
    std::sort(runs.begin(), runs.end());
    std::vector<Words> expected = {{"-geometry", "100x50+10+20", "one"},
                                   {"-geometry", "5x5+1+1", "two"},
                                   {"-geometry", "7x8+-1+-2", "three"}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(runs, expected);
}

}  // namespace
}  // namespace lunket
