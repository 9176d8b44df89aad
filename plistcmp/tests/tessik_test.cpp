// End-to-end tests of `tessik`: each case runs the built program in a fresh
// folder of its own (its working directory and HOME) on the files the case
// writes there, and compares standard output, standard error, the exit status
// and the bytes of every file in the folder afterwards. Start at `Case` and
// the tables below it; `run_program` is the harness.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

struct Case {
    const char* name;
    std::vector<std::string> args;  // after the program name; "%D" is the case's folder
    Files files;                    // written into the folder before the run
    std::string out = {};           // expected standard output ("%D" as above)
    std::string err = {};           // expected standard error
    int status = 0;
    Files written = {};          // files whose bytes change; every other file stays as it was
    bool merge_streams = false;  // standard error goes into `out`, interleaved
    long file_size_limit = 0;    // RLIMIT_FSIZE for the run, 0 for none
    std::string out_to = {};     // a file for standard output instead of `out` ("%D" as above)
    bool out_closed = false;     // standard output is a pipe that nobody reads
};

struct Result {
    std::string out;
    std::string err;
    int status = -1;
};

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads both pipes to their end at once, so that neither can fill up and
// stall the program.
void drain(int out_fd, int err_fd, Result& result) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_fds = err_fd >= 0 ? 2 : 1;
    char buffer[4096];
    while (open_fds > 0) {
        if (poll(fds, err_fd >= 0 ? 2 : 1, 10000) <= 0) {
            ADD_FAILURE() << "tessik wrote nothing for 10 s";
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
}

// Runs tessik with `args` in `dir`, with HOME and GNUSTEP_USER_ROOT there,
// its streams and limits as `c` says.
Result run_program(const fs::path& dir, const std::vector<std::string>& args, const Case& c,
                   const std::string& out_to) {
    const bool merge_streams = c.merge_streams;
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "GNUSTEP_USER_ROOT=", 18) != 0) {
            env_text.emplace_back(*e);
        }
    }
    env_text.push_back("HOME=" + dir.string());
    env_text.push_back("GNUSTEP_USER_ROOT=" + (dir / "GNUstep").string());
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_text{TESSIK_BINARY};
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : arg_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out_pipe[2];
    int err_pipe[2] = {-1, -1};
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || (!merge_streams && pipe2(err_pipe, O_CLOEXEC) != 0)) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The signals as a user's shell leaves them: a write past the file
        // size limit or into a closed pipe raises its signal.
        signal(SIGXFSZ, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int out_fd = out_pipe[1];
        if (!out_to.empty()) {
            out_fd = open(out_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        } else if (c.out_closed) {
            int unread[2];
            if (pipe(unread) == 0) {
                close(unread[0]);
                out_fd = unread[1];
            }
        }
        if (out_fd < 0) _exit(126);
        dup2(out_fd, 1);
        dup2(merge_streams ? out_fd : err_pipe[1], 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (c.file_size_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(c.file_size_limit),
                               static_cast<rlim_t>(c.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out_pipe[1]);
    if (!merge_streams) close(err_pipe[1]);
    Result result;
    drain(out_pipe[0], err_pipe[0], result);
    close(out_pipe[0]);
    if (!merge_streams) close(err_pipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

class TessikTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessik-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs one case and checks everything it states, and that no file but
    // the listed ones changed and none appeared or vanished.
    void check(const Case& c) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        for (const auto& [name, bytes] : c.files) write_bytes(dir_ / name, bytes);
        std::vector<std::string> args;
        for (const auto& a : c.args) args.push_back(fill(a));

        const Result r = run_program(dir_, args, c, fill(c.out_to));
        EXPECT_EQ(r.out, fill(c.out));
        EXPECT_EQ(r.err, fill(c.err));
        EXPECT_EQ(r.status, c.status);

        Files expected = c.files;
        for (const auto& [name, bytes] : c.written) expected[name] = bytes;
        Files found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            found[entry.path().filename().string()] = read_bytes(entry.path());
        }
        EXPECT_EQ(found, expected);
    }

    void check_all(const std::vector<Case>& cases) {
        for (const Case& c : cases) check(c);
    }

    std::string fill(const std::string& text) const {
        return replace_all(text, "%D", dir_.string());
    }

    fs::path dir_;
};

const std::string usage_text =
    "Usage: tessik [-keycompare|-keymerge|-valuecompare] files\n\n"
    "You must specify exactly 2 files of properties\n"
    "The first is the 'older' file and the second is\n"
    "the 'newer' one (or the one you want to merge in)\n";

// A comment in an input file shows whether the program rewrote it: a save
// drops comments.
const std::string older = "// older\n{ b = 1; a = (x, y); }\n";
const std::string newer = "// newer\n{ a = 2; b = 1; }\n";

// Options stand only before the paths and the last one counts; any other
// argument that begins with "-" before the paths, or another number of paths
// than two, gives the usage text and status 1 without loading a file.
TEST_F(TessikTest, CommandLine) {
    const Files both = {{"old", older}, {"new", newer}};
    check_all({
        {"no argument", {}, both, "", usage_text, 1},
        {"a lone option", {"-keymerge"}, both, "", usage_text, 1},
        {"options only", {"-keymerge", "-valuecompare"}, both, "", usage_text, 1},
        {"an option in other letter case", {"-KeyCompare", "old", "new"}, both, "", usage_text, 1},
        {"an unknown option", {"-x", "old", "new"}, both, "", usage_text, 1},
        {"a lone dash", {"-", "old", "new"}, both, "", usage_text, 1},
        {"an option after a known one",
         {"-keymerge", "-merge", "old", "new"},
         both,
         "",
         usage_text,
         1},
        {"one path", {"old"}, both, "", usage_text, 1},
        {"two paths and an option after them are three paths",
         {"old", "new", "-keymerge"},
         both,
         "",
         usage_text,
         1},
        {"three paths of missing files", {"x", "y", "z"}, {}, "", usage_text, 1},
        {"a path and an option after it are two paths",
         {"old", "-keymerge"},
         {{"old", older}, {"-keymerge", "{ a = 1; c = 3; }"}},
         "Comparing...\nDifferent key c (value 3)\n",
         "",
         0},
        {"the last option counts: value compare",
         {"-keymerge", "-valuecompare", "old", "new"},
         both,
         "Keys only in in old:-\nKeys only in in new:-\nKeys with different values\n"
         "Key a: 2 => (x, y)\n",
         "",
         0},
        {"the last option counts: key merge",
         {"-valuecompare", "-keycompare", "-keymerge", "old", "new"},
         {{"old", "{ b = 1; }"}, {"new", newer}},
         "Different key a (value 2)\nSaving 1 changes in old...\n",
         "",
         0,
         {{"old", "{\n    b = 1;\n    a = 2;\n}\n"}}},
        {"key compare is the default",
         {"old", "new"},
         both,
         "Comparing...\nNo difference? Comparing the other way...\n",
         "",
         0},
    });
}

// A file that cannot be read or parsed gets the reader's line, then "Unable
// to load property list %s"; one whose top level is not a dictionary gets two
// lines. The second file is loaded also when the first failed; status 1 and
// nothing on standard output.
TEST_F(TessikTest, Loading) {
    const std::string deep = std::string(600, '(') + std::string(600, ')');
    check_all({
        {"missing first, array second",
         {"missing", "new"},
         {{"new", "(a, b)"}},
         "",
         "missing: No such file or directory\n"
         "Unable to load property list missing\n"
         "Property list new is not a dictionary\n"
         "(support for other property lists may be added later\n",
         1},
        {"a string at the top of the first file",
         {"-keymerge", "old", "new"},
         {{"old", "hello"}, {"new", newer}},
         "",
         "Property list old is not a dictionary\n"
         "(support for other property lists may be added later\n",
         1},
        {"data at the top of the second file",
         {"-valuecompare", "old", "new"},
         {{"old", older}, {"new", "<0a0b>"}},
         "",
         "Property list new is not a dictionary\n"
         "(support for other property lists may be added later\n",
         1},
        {"a syntax error",
         {"old", "new"},
         {{"old", "{\n  a = ;\n}\n"}, {"new", newer}},
         "",
         "old:2:7: expected a value, saw ';'\nUnable to load property list old\n",
         1},
        {"an unterminated string",
         {"old", "new"},
         {{"old", older}, {"new", "{ a = \"x; }"}},
         "",
         "new:1:7: unterminated string\nUnable to load property list new\n",
         1},
        {"an empty file",
         {"old", "new"},
         {{"old", older}, {"new", ""}},
         "",
         "new:1:1: empty file\nUnable to load property list new\n",
         1},
        {"nesting too deep",
         {"old", "new"},
         {{"old", older}, {"new", deep}},
         "",
         "new:1:513: nesting deeper than 512 levels\nUnable to load property list new\n",
         1},
        {"a folder",
         {"old", "%D"},
         {{"old", older}},
         "",
         "%D: Is a directory\nUnable to load property list %D\n",
         1},
        {"an empty argument is a path",
         {"", "new"},
         {{"new", newer}},
         "",
         "No such file or directory\nUnable to load property list \n",
         1},
        {"a leading ~ is the home folder, the message keeps the argument",
         {"~/missing", "~/also"},
         {},
         "",
         "%D/missing: No such file or directory\nUnable to load property list ~/missing\n"
         "%D/also: No such file or directory\nUnable to load property list ~/also\n",
         1},
    });
}

// Key compare lists, in case-insensitive order (letters folded to lower case),
// the keys of the second file that the first lacks with the second's values;
// only when there are none does it look the other way.
TEST_F(TessikTest, KeyCompare) {
    check_all({
        {"the same keys, letter case aside",
         {"old", "new"},
         {{"old", "{ Color = red; size = 1; }"}, {"new", "{ SIZE = 2; color = blue; }"}},
         "Comparing...\nNo difference? Comparing the other way...\n",
         "",
         0},
        {"only the first has extra keys",
         {"old", "new"},
         {{"old", "{ b = 1; zeta = \"two words\"; a = (x, y); Alpha = {k = v;}; }"},
          {"new", "{ B = 1; }"}},
         "Comparing...\nNo difference? Comparing the other way...\n"
         "Different key a (value (x, y))\n"
         "Different key Alpha (value {k = v;})\n"
         "Different key zeta (value \"two words\")\n"
         "Found 3 changes the other way...check command line args\n",
         "",
         0},
        {"the second has extra keys; the first's extras are not mentioned",
         {"old", "new"},
         {{"old", "{ only_old = 1; shared = 1; }"},
          {"new", "{ shared = 2; Beta = <0001>; alpha = \"\"; _x = 1; \"my key\" = \"a\\tb\"; }"}},
         "Comparing...\n"
         "Different key _x (value 1)\n"
         "Different key alpha (value \"\")\n"
         "Different key Beta (value <0001>)\n"
         "Different key my key (value \"a\\tb\")\n",
         "",
         0},
        {"long keys that agree in their first 16 letters",
         {"old", "new"},
         {{"old", "{ preferences.window.Width = 1; }"},
          {"new",
           "{ Preferences.Window.width = 1; preferences.window.height = 2;"
           " preferences.window.X = 3; preferences.window = 4; }"}},
         "Comparing...\nDifferent key preferences.window (value 4)\n"
         "Different key preferences.window.height (value 2)\n"
         "Different key preferences.window.X (value 3)\n",
         "",
         0},
        {"case variants in the second file are both listed, with the first one's value",
         {"old", "new"},
         {{"old", "{ a = 1; }"}, {"new", "{ a = 1; foo = first; Foo = second; }"}},
         "Comparing...\nDifferent key Foo (value first)\nDifferent key foo (value first)\n",
         "",
         0},
        {"the same path twice",
         {"old", "old"},
         {{"old", older}},
         "Comparing...\nNo difference? Comparing the other way...\n",
         "",
         0},
        {"empty dictionaries",
         {"old", "new"},
         {{"old", "{}"}, {"new", "{}"}},
         "Comparing...\nNo difference? Comparing the other way...\n",
         "",
         0},
    });
}

// Keys for large tables, in stored order: they share long beginnings,
// differ in letter case (so a file holds case variants of one key), in
// length and in the characters between 'Z' and 'a'. Values count up.
std::vector<std::pair<std::string, std::string>> large_entries() {
    const char* const stems[] = {"org.desk.Window.Placement.",
                                 "ORG.desk.window.placement.",
                                 "Key",
                                 "key_",
                                 "KEY[",
                                 "k",
                                 "Zeta.",
                                 "zeta",
                                 "a"};
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 700; ++i) {
        for (const char* stem : stems) {
            entries.emplace_back(std::string(stem) + std::to_string(i * 37 % 1000),
                                 std::to_string(entries.size()));
        }
    }
    return entries;
}

std::string dictionary_text(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "{\n";
    for (const auto& [key, value] : entries) text += "    \"" + key + "\" = " + value + ";\n";
    return text + "}\n";
}

std::string fold(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The rule for the order of every report: by the keys folded to lower case,
// case variants by their bytes.
bool report_order(const std::string& a, const std::string& b) {
    const std::string x = fold(a);
    const std::string y = fold(b);
    return x != y ? x < y : a < b;
}

// What a lookup of each folded key finds: the value of the first entry in
// stored order that matches.
std::map<std::string, std::string> first_values(
    const std::vector<std::pair<std::string, std::string>>& entries) {
    std::map<std::string, std::string> first;
    for (const auto& [key, value] : entries) first.emplace(fold(key), value);
    return first;
}

// Large key tables are ordered another way than small ones (by their first
// bytes, then the ties in full): the report must come out as the rule says,
// applied here directly.
TEST_F(TessikTest, LargeTablesKeepTheOrder) {
    const auto newer_entries = large_entries();
    std::vector<std::pair<std::string, std::string>> older_entries;
    for (std::size_t i = 0; i < newer_entries.size(); ++i) {
        if (i % 3 != 2) older_entries.push_back(newer_entries[i]);  // a third only in the newer
    }
    std::set<std::string> older_folded;
    for (const auto& entry : older_entries) older_folded.insert(fold(entry.first));
    const auto first_value = first_values(newer_entries);
    std::vector<std::string> report;
    for (const auto& entry : newer_entries) {
        if (!older_folded.count(fold(entry.first))) report.push_back(entry.first);
    }
    std::sort(report.begin(), report.end(), report_order);
    ASSERT_GT(report.size(), 1000u);
    std::string expected = "Comparing...\n";
    for (const std::string& key : report) {
        expected += "Different key " + key + " (value " + first_value.at(fold(key)) + ")\n";
    }
    check({"thousands of keys",
           {"old", "new"},
           {{"old", dictionary_text(older_entries)}, {"new", dictionary_text(newer_entries)}},
           expected,
           "",
           0});
}

// The values of large tables are compared pair by pair whatever order the
// files keep their entries in (here the older one reversed, so its first
// case variant is another one), and reported in the rule's order.
TEST_F(TessikTest, LargeValueCompareKeepsTheOrder) {
    const auto newer_entries = large_entries();
    std::vector<std::pair<std::string, std::string>> older_entries(newer_entries.rbegin(),
                                                                   newer_entries.rend());
    for (std::size_t i = 0; i < older_entries.size(); i += 7) older_entries[i].second += "0";
    const auto older_first = first_values(older_entries);
    const auto newer_first = first_values(newer_entries);
    std::vector<std::string> keys;
    for (const auto& entry : older_entries) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end(), report_order);
    std::string expected =
        "Keys only in in old:-\nKeys only in in new:-\nKeys with different values\n";
    std::size_t differing = 0;
    for (const std::string& key : keys) {
        const std::string& older = older_first.at(fold(key));
        const std::string& newer = newer_first.at(fold(key));
        if (older == newer) continue;
        expected += "Key " + key + ": " + newer + " => " + older + "\n";
        ++differing;
    }
    ASSERT_GT(differing, 1000u);
    check({"thousands of values",
           {"-valuecompare", "old", "new"},
           {{"old", dictionary_text(older_entries)}, {"new", dictionary_text(newer_entries)}},
           expected,
           "",
           0});
}

// Key merge adds every key of the second file that the first lacks, at the
// end of the first dictionary in sorted order with the second's values, and
// saves the first file under its recorded name; the second is never written.
// With nothing to add nothing is written at all.
TEST_F(TessikTest, KeyMerge) {
    check_all({
        {"nothing missing",
         {"-keymerge", "old", "new"},
         {{"old", older}, {"new", newer}},
         "",
         "",
         0},
        {"Beta and alpha are added in sorted order after the former entries",
         {"-keymerge", "old", "new"},
         {{"old", older},
          {"new", "{ Beta = { k = v; l = (1, {m = n;}); }; a = 9; alpha = \"two words\"; }"}},
         "Different key alpha (value \"two words\")\n"
         "Different key Beta (value {k = v; l = (1, {m = n;});})\n"
         "Saving 2 changes in old...\n",
         "",
         0,
         {{"old",
           "{\n    b = 1;\n    a = (x, y);\n    alpha = \"two words\";\n    Beta = {\n"
           "        k = v;\n        l = (\n            1,\n            {\n"
           "                m = n;\n            }\n        );\n    };\n}\n"}}},
        {"case variants of one file's keys both stay",
         {"-keymerge", "old", "new"},
         {{"old", "{ Foo = 1; foo = 2; }"}, {"new", "{ FOO = 3; bar = 4; }"}},
         "Different key bar (value 4)\nSaving 1 changes in old...\n",
         "",
         0,
         {{"old", "{\n    Foo = 1;\n    foo = 2;\n    bar = 4;\n}\n"}}},
        {"of two case variants only the first in order is added",
         {"-keymerge", "old", "new"},
         {{"old", "{ a = 1; }"}, {"new", "{ foo = first; Foo = second; }"}},
         "Different key Foo (value first)\nSaving 1 changes in old...\n",
         "",
         0,
         {{"old", "{\n    a = 1;\n    Foo = first;\n}\n"}}},
        {"the same path twice", {"-keymerge", "old", "old"}, {{"old", older}}, "", "", 0},
        {"an absolute path is the recorded name",
         {"-keymerge", "%D/old", "new"},
         {{"old", "{}"}, {"new", "{ k = v; }"}},
         "Different key k (value v)\nSaving 1 changes in %D/old...\n",
         "",
         0,
         {{"old", "{\n    k = v;\n}\n"}}},
        {"a leading ~ is expanded in the recorded name",
         {"-keymerge", "~/old", "~/new"},
         {{"old", "{}"}, {"new", "{ k = v; }"}},
         "Different key k (value v)\nSaving 1 changes in %D/old...\n",
         "",
         0,
         {{"old", "{\n    k = v;\n}\n"}}},
    });
}

// A save of the merged file that fails is no success: after the "Saving"
// line one line on standard error names the file and the reason, the status
// is 1, the first file keeps its former bytes and no temporary file stays.
// (The run may write no file larger than 16 bytes, which the merged file is;
// the write past the limit raises SIGXFSZ, as it would for a user.)
TEST_F(TessikTest, FailedSave) {
    const Files files = {{"old", "{ a = 1; }"}, {"new", "{ long_key = long_value; }"}};
    check_all({
        {"separate streams",
         {"-keymerge", "old", "new"},
         files,
         "Different key long_key (value long_value)\nSaving 1 changes in old...\n",
         "Unable to save property list old: File too large\n",
         1,
         {},
         false,
         16},
        {"one stream keeps the order",
         {"-keymerge", "old", "new"},
         files,
         "Different key long_key (value long_value)\nSaving 1 changes in old...\n"
         "Unable to save property list old: File too large\n",
         "",
         1,
         {},
         true,
         16},
    });
}

// A report that cannot be written is no success either: one line on standard
// error names the reason, and the status is 1; all else goes on as it would
// (a merge is saved). Into a pipe that nobody reads, the program ends by
// SIGPIPE as usual.
TEST_F(TessikTest, OutputThatCannotBeWritten) {
    const Files files = {{"old", "{ a = 1; }"}, {"new", "{ a = 1; b = 2; c = 3; }"}};
    const std::string full = "Unable to write standard output: No space left on device\n";
    const std::string report =
        "Comparing...\nDifferent key b (value 2)\nDifferent key c (value 3)\n";
    const std::string merged = "{\n    a = 1;\n    b = 2;\n    c = 3;\n}\n";
    check_all({
        {.name = "a full disk",
         .args = {"old", "new"},
         .files = files,
         .err = full,
         .status = 1,
         .out_to = "/dev/full"},
        {.name = "a merge is saved all the same",
         .args = {"-keymerge", "old", "new"},
         .files = files,
         .err = full,
         .status = 1,
         .written = {{"old", merged}},
         .out_to = "/dev/full"},
        {.name = "and a failed save: both lines, in order",
         .args = {"-keymerge", "old", "new"},
         .files = files,
         .err = "Unable to save property list old: File too large\n" + full,
         .status = 1,
         .file_size_limit = 16,
         .out_to = "/dev/full"},
        {.name = "nothing for standard output: no line",
         .args = {"missing", "new"},
         .files = files,
         .err = "missing: No such file or directory\nUnable to load property list missing\n",
         .status = 1,
         .out_to = "/dev/full"},
        {.name = "both streams to a full disk",
         .args = {"old", "new"},
         .files = files,
         .status = 1,
         .merge_streams = true,
         .out_to = "/dev/full"},
        {.name = "a report file past the file size limit keeps what fitted",
         .args = {"old", "new"},
         .files = files,
         .err = "Unable to write standard output: File too large\n",
         .status = 1,
         .written = {{"report", report.substr(0, 40)}},
         .file_size_limit = 40,
         .out_to = "%D/report"},
        {.name = "a closed pipe",
         .args = {"old", "new"},
         .files = files,
         .status = 128 + SIGPIPE,
         .out_closed = true},
    });
}

// Value compare lists the keys only in either file, then the keys of both
// whose values differ, newer value before the arrow; strings (keys inside
// values too) compare ignoring letter case, data byte for byte, dictionaries
// entry by entry in stored order.
TEST_F(TessikTest, ValueCompare) {
    check_all({
        {"all three sections",
         {"-valuecompare", "old", "new"},
         {{"old",
           "{ Color = Yes; bin = <00ff>; nest = {a = 1; b = 2;}; same = {K = (V, w);};"
           " only_old = x; num = 1; list = (a, b); }"},
          {"new",
           "{ color = YES; bin = <00fe>; nest = {b = 2; a = 1;}; same = {k = (v, W);};"
           " ONLY_new = y; num = 2; list = (a, b, c); }"}},
         "Keys only in in old:-\n"
         "Different key only_old (value x)\n"
         "Keys only in in new:-\n"
         "Different key ONLY_new (value y)\n"
         "Keys with different values\n"
         "Key bin: <00fe> => <00ff>\n"
         "Key list: (a, b, c) => (a, b)\n"
         "Key nest: {b = 2; a = 1;} => {a = 1; b = 2;}\n"
         "Key num: 2 => 1\n",
         "",
         0},
        {"a key finds the first of its case variants in stored order",
         {"-valuecompare", "old", "new"},
         {{"old", "{ foo = 1; Foo = 2; bar = 3; }"}, {"new", "{ FOO = 1; Bar = 4; bar = 3; }"}},
         "Keys only in in old:-\nKeys only in in new:-\nKeys with different values\n"
         "Key bar: 4 => 3\n",
         "",
         0},
        {"the same path twice",
         {"-valuecompare", "old", "old"},
         {{"old", older}},
         "Keys only in in old:-\nKeys only in in old:-\nKeys with different values\n",
         "",
         0},
        {"recorded names in the headings",
         {"-valuecompare", "~/old", "%D/new"},
         {{"old", "{ a = 1; }"}, {"new", "{ a = 2; }"}},
         "Keys only in in %D/old:-\nKeys only in in %D/new:-\nKeys with different values\n"
         "Key a: 2 => 1\n",
         "",
         0},
    });
}

// Letter case counts nowhere, whichever letter stands wherever in a key or
// a value: every letter in every position of keys and values of 20 bytes,
// upper case in one file and lower case in the other.
TEST_F(TessikTest, EveryLetterFoldsInEveryPosition) {
    std::string upper = "{\n";
    std::string lower = "{\n";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string key = "k1234567890123456789";
            std::string value = "v1234567890123456789";
            key[at] = value[at] = letter;
            upper += "    " + key + " = " + value + ";\n";
            key[at] = value[at] = static_cast<char>(letter - 'A' + 'a');
            lower += "    " + key + " = " + value + ";\n";
        }
    }
    upper += "}\n";
    lower += "}\n";
    check_all({
        {"values",
         {"-valuecompare", "old", "new"},
         {{"old", upper}, {"new", lower}},
         "Keys only in in old:-\nKeys only in in new:-\nKeys with different values\n",
         "",
         0},
        {"keys",
         {"-keycompare", "old", "new"},
         {{"old", upper}, {"new", lower}},
         "Comparing...\nNo difference? Comparing the other way...\n",
         "",
         0},
    });
}

}  // namespace
