// Command launching: the words the tokeniser cuts out of a command line, and
// the child that execCommand leaves running.
#include "misc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xserver.h"

namespace {

std::vector<std::string> words_of(const char* command) {
    char** argv = nullptr;
    int argc = -1;
    parse_command(command, &argv, &argc);
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) {
        out.emplace_back(argv[i]);
        std::free(argv[i]);
    }
    std::free(argv);
    return out;
}

using Words = std::vector<std::string>;

struct CommandCase {
    const char* line;
    Words words;
};

// Blanks and tabs outside quotes separate words; quotes group and are
// dropped; a backslash passes the next character on, in every context; the
// end of the string ends the word wherever it comes; an empty word ends the
// command.
TEST(ParseCommandTest, SplitsCommandLinesIntoWords) {
    const std::vector<CommandCase> cases = {
        {"", {}},
        {" \t  ", {}},
        {"\"\" xterm", {}},
        {"'' xterm", {}},
        {"\\", {}},
        {"xterm", {"xterm"}},
        {"xterm  \t -e\t\ttop", {"xterm", "-e", "top"}},
        {"  leading", {"leading"}},
        {"xterm ", {"xterm"}},
        {"xterm \t ", {"xterm"}},
        {"echo foo\" bar\"", {"echo", "foo bar"}},
        {"ab'cd'ef\"gh\"", {"abcdefgh"}},
        {"a\\ b", {"a b"}},
        {"a\\\tb c", {"a\tb", "c"}},
        {"'it\\'s here'", {"it's here"}},
        {"'a\"b' \"c'd\"", {"a\"b", "c'd"}},
        {"\"x\\\"y\\\\z\"", {"x\"y\\z"}},
        {"'\\\\'", {"\\"}},
        {"\\\"quoted\\\"", {"\"quoted\""}},
        {"a '' b", {"a"}},
        {"a \"\" b c", {"a"}},
        {"a \"b c  ", {"a", "b c  "}},
        {"a 'b c\t", {"a", "b c\t"}},
        {"a\\", {"a"}},
        {"a \"b\\", {"a", "b"}},
        {"a#b\nc d", {"a#b\nc", "d"}},
        {"xterm -e 'vi ~/.dorvelrc'", {"xterm", "-e", "vi ~/.dorvelrc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
        EXPECT_EQ(words_of(c.line), c.words);
    }
}

struct TokenCase {
    const char* line;
    const char* word;  // null: none
    int rest;          // offset of the rest in line, -1: null
};

// The rest starts right after the blank that ended the word, and is null once
// the scan reached the end of the string.
TEST(NextTokenTest, GivesTheWordAndWhereTheRestStarts) {
    const std::vector<TokenCase> cases = {
        {"ab  cd", "ab", 3},  {" cd", "cd", -1},    {"ab", "ab", -1},         {"", nullptr, -1},
        {"   ", nullptr, -1}, {"'' x", nullptr, 3}, {"\"a b\"\tc", "a b", 6}, {"a\\", "a", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
        const char* rest = "unset";
        char* word = next_token(c.line, &rest);
        if (c.word) {
            ASSERT_NE(word, nullptr);
            EXPECT_STREQ(word, c.word);
        } else {
            EXPECT_EQ(word, nullptr);
        }
        if (c.rest < 0)
            EXPECT_EQ(rest, nullptr);
        else
            EXPECT_EQ(rest, c.line + c.rest);
        std::free(word);
    }
}

// Every cell of the tokeniser's table that a scan can reach (states 0..4, 6
// and 7, each character class), each by a line whose words change when the
// cell's next state or copy flag does: what follows the cell's character
// tells the states apart. (An end-of-string cell's copy flag shows only in
// state 0, and its two final states act alike.) The line is handed over in a block of
// exactly its size, so a scan past the end of the string shows.
TEST(NextTokenTest, EveryCellOfTheTableActsAsGiven) {
    struct CellCase {
        const char* cell;  // state / class
        const char* line;
        Words words;
    };
    const std::vector<CellCase> cases = {
        {"0/other", "a b", {"a", "b"}},
        {"0/blank", " \ta", {"a"}},
        {"0/backslash", "\\ a b", {" a", "b"}},
        {"0/dquote", "\"a b\"", {"a b"}},
        {"0/end", "", {}},
        {"0/squote", "'a b'", {"a b"}},
        {"1/other", "\"ab\"c", {"abc"}},
        {"1/blank", "\"a \"b c", {"a b", "c"}},
        {"1/backslash", "\"a\\\"b c\"", {"a\"b c"}},
        {"1/dquote", "\"a\"b c", {"ab", "c"}},
        {"1/end", "\"a b", {"a b"}},
        {"1/squote", "\"a'\" b", {"a'", "b"}},
        {"2/other", "\"\\a\" b", {"a", "b"}},
        {"2/blank", "\"\\ \" b", {" ", "b"}},
        {"2/backslash", "\"\\\\\" b", {"\\", "b"}},
        {"2/dquote", "\"\\\"\" b", {"\"", "b"}},
        {"2/end", "\"a\\", {"a"}},
        {"2/squote", "\"\\'\" b", {"'", "b"}},
        {"3/other", "ab c", {"ab", "c"}},
        {"3/blank", "ab \tc", {"ab", "c"}},
        {"3/backslash", "a\\ b", {"a b"}},
        {"3/dquote", "a\"\" b", {"a", "b"}},
        {"3/end", "ab", {"ab"}},
        {"3/squote", "a'' b", {"a", "b"}},
        {"3/squote", "a' b' c", {"a b", "c"}},
        {"4/other", "a\\bc", {"abc"}},
        {"4/other", "a\\b c", {"ab", "c"}},
        {"4/blank", "a\\  c", {"a ", "c"}},
        {"4/backslash", "a\\\\ c", {"a\\", "c"}},
        {"4/backslash", "a\\\\b c", {"a\\b", "c"}},
        {"4/dquote", "a\\\" c", {"a\"", "c"}},
        {"4/end", "a\\", {"a"}},
        {"4/squote", "a\\' c", {"a'", "c"}},
        {"4/squote", "a\\'b c", {"a'b", "c"}},
        {"6/other", "'ab'c", {"abc"}},
        {"6/blank", "'a ' b", {"a ", "b"}},
        {"6/backslash", "'a\\'b c'", {"a'b c"}},
        {"6/dquote", "'a\"' b", {"a\"", "b"}},
        {"6/end", "'a b", {"a b"}},
        {"6/squote", "'a'b c", {"ab", "c"}},
        {"7/other", "'\\a' b", {"a", "b"}},
        {"7/blank", "'\\ ' b", {" ", "b"}},
        {"7/backslash", "'\\\\' b", {"\\", "b"}},
        {"7/dquote", "'\\\"' b", {"\"", "b"}},
        {"7/end", "'a\\", {"a"}},
        {"7/squote", "'\\'' b", {"'", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " " + testing::PrintToString(std::string(c.line)));
        const std::size_t size = std::strlen(c.line) + 1;
        char* exact = static_cast<char*>(std::malloc(size));
        ASSERT_NE(exact, nullptr);
        std::memcpy(exact, c.line, size);
        EXPECT_EQ(words_of(exact), c.words);
        // A scan that ends at the end of the string says so.
        const char* rest = exact;
        Words last;
        while (rest) {
            char* word = next_token(rest, &rest);
            if (!word) break;
            last.emplace_back(word);
            std::free(word);
        }
        EXPECT_EQ(rest, nullptr);
        EXPECT_EQ(last, c.words);
        std::free(exact);
    }
}

bool has_children() {
    errno = 0;
    return !(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}

// No word starts nothing: no child is made.
TEST(ExecCommandTest, NoWordStartsNothing) {
    for (const char* line : {"", " \t ", "\"\" xterm"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(execCommand(line), 0);
        EXPECT_FALSE(has_children());
    }
}

TEST(ExecCommandTest, ChildWhoseProgramCannotRunExitsWithTen) {
    testx::TempDir dir;
    dir.write("not-executable", "#!/bin/sh\nexit 0\n");
    const std::string not_executable = dir / "not-executable";
    for (const std::string& line :
         {std::string("no-such-program-of-dorvel-tests -x"), dir / "missing", not_executable}) {
        SCOPED_TRACE(line);
        const pid_t pid = execCommand(line.c_str());
        ASSERT_GT(pid, 0);
        EXPECT_EQ(testx::wait_child(pid), 10);
    }
}

// A child that cannot run its program ends at once, without flushing the
// stdio buffers it inherited: what the parent had buffered is written once.
TEST(ExecCommandTest, ChildThatCannotRunLeavesTheParentsBuffersAlone) {
    testx::TempDir dir;
    const std::string out = dir / "out";
    std::FILE* f = std::fopen(out.c_str(), "w");
    ASSERT_NE(f, nullptr);
    static char buffer[BUFSIZ];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    std::fputs("pending\n", f);
    const pid_t pid = execCommand("no-such-program-of-dorvel-tests");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(testx::wait_child(pid), 10);
    EXPECT_EQ(dir.read("out"), "");
    std::fclose(f);
    EXPECT_EQ(dir.read("out"), "pending\n");
}

// The program is found along PATH and gets every word, its own name first.
TEST(ExecCommandTest, PassesTheWordsToTheProgram) {
    testx::TempDir dir;
    const std::string out = dir / "args";
    const std::string line =
        "sh -c 'printf \"%s|\" \"$0\" \"$@\" > " + out + "' first 'two words' \"\"";
    const pid_t pid = execCommand(line.c_str());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(testx::wait_child(pid), 0);
    EXPECT_EQ(dir.read("args"), "first|two words|");
}

TEST(ExecCommandTest, ReturnsWithoutWaitingForTheChild) {
    const pid_t pid = execCommand("sleep 30");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
    kill(pid, SIGKILL);
    EXPECT_EQ(testx::wait_child(pid), 128 + SIGKILL);
}

}  // namespace
