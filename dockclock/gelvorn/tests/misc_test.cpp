// Command launching: the words the tokeniser cuts out of a command line, and
// the child that execCommand leaves running.
#include "misc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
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
