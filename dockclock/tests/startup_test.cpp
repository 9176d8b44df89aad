// Start-up of the clock without a display: the program name, the option scan
// with its exit statuses and texts (the real binary), and the language file
// read in pieces through the X11 path mapping.
#include "startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "xserver.h"

namespace {

TEST(ProgramName, IsTheLastSixCharactersOfALongerName) {
    EXPECT_STREQ(program_name("/usr/bin/dorvel"), "dorvel");
    EXPECT_STREQ(program_name("dorvel.exe"), "el.exe");
    EXPECT_STREQ(program_name("dorvel"), "dorvel");
    EXPECT_STREQ(program_name("dorv"), "dorv");
    EXPECT_STREQ(program_name(""), "");
}

// The first argument that ends the program decides; "-digital" and
// "-display" go on, words without a dash are passed over.
TEST(OptionScan, DecidesByTheFirstOptionThatEnds) {
    struct Case {
        std::vector<std::string> args;
        ScanResult result;
        int digital;
    };
    const Case cases[] = {
        {{}, ScanResult::run, 0},
        {{"-digital"}, ScanResult::run, 1},
        {{"-display", ":1", "-digital"}, ScanResult::run, 1},
        {{"-display", "-digital"}, ScanResult::run, 1},
        {{"-display"}, ScanResult::run, 0},
        {{"word", "other", "-digital", "x"}, ScanResult::run, 1},
        {{"-v"}, ScanResult::version, 0},
        {{"-version"}, ScanResult::version, 0},
        {{"-h"}, ScanResult::usage_ok, 0},
        {{"-"}, ScanResult::usage_ok, 0},
        {{"--digital"}, ScanResult::usage_ok, 0},
        {{"-x", "-v"}, ScanResult::usage_ok, 0},
        {{"-d"}, ScanResult::usage_fail, 0},
        {{"-dig"}, ScanResult::usage_fail, 0},
        {{"-displayx"}, ScanResult::usage_fail, 0},
        {{"-digital", "-dx", "-v"}, ScanResult::usage_fail, 1},
    };
    for (const Case& c : cases) {
        std::string trace;
        std::vector<char*> argv{const_cast<char*>("dorvel")};
        for (const std::string& a : c.args) {
            argv.push_back(const_cast<char*>(a.c_str()));
            trace += a + " ";
        }
        SCOPED_TRACE(trace);
        argv.push_back(nullptr);
        int digital = 0;
        EXPECT_EQ(scan_options(static_cast<int>(argv.size()) - 1, argv.data(), digital), c.result);
        EXPECT_EQ(digital, c.digital);
    }
}

const std::string kUsage =
    "\n"
    "dorvel - a dock clock with an analog and a digital face, by the dorvel developers\n"
    "\n"
    "usage:\n"
    "\t-digital\tdigital clock\n"
    "\t-display <display name>\n"
    "\t-h\tthis screen\n"
    "\t-v\tprint the version number\n"
    "\n";

// The binary answers these before it opens any display.
TEST(CommandLine, UsageAndVersionGoToStandardErrorWithTheirStatus) {
    testx::TempDir dir;
    const std::string dorvel = DORVEL_BINARY;
    // Other invocation names: links to the same program.
    for (const char* name : {"dorvel", "dorvel.exe", "dorv"})
        ASSERT_EQ(testx::run({"ln", "-s", dorvel, dir / name}).status, 0);
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {dir / "dorvel", {"-v"}, 0, "1.0b2\n"},
        {dir / "dorvel", {"-version", "-d"}, 0, "1.0b2\n"},
        {dir / "dorvel.exe", {"-v"}, 0, ""},
        {dir / "dorv", {"-v"}, 0, ""},
        {dir / "dorvel", {"-h"}, 0, kUsage},
        {dir / "dorvel", {"--digital"}, 0, kUsage},
        {dir / "dorvel", {"-x", "-v"}, 0, kUsage},
        {dir / "dorvel", {"-dig"}, 1, kUsage},
        {dir / "dorvel", {"-digital", "-displayx"}, 1, kUsage},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.program + " " + c.args[0]);
        // No display: the answer must not need one.
        const testx::RunResult r = testx::run(argv, {"DISPLAY=:9999", "HOME=" + dir.path()});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// The language file: seven weekday pieces of at most 3 characters, then
// twelve month pieces of at most 4, a piece ending after its newline.
class LanguageFile : public ::testing::Test {
protected:
    DateNames read(const std::string& text) {
        dir.write("lang", text);
        DateNames names = builtin_date_names();
        read_language_file((dir / "lang").c_str(), names);
        return names;
    }
    static std::vector<std::string> days(const DateNames& n) {
        return {std::begin(n.day_of_week), std::end(n.day_of_week)};
    }
    static std::vector<std::string> months(const DateNames& n) {
        return {std::begin(n.mon_of_year), std::end(n.mon_of_year)};
    }
    testx::TempDir dir;
    const std::vector<std::string> builtin_days{"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const std::vector<std::string> builtin_months{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                  "JUL", "AUG", "SEP", "OCT", "NOW", "DEC"};
};

TEST_F(LanguageFile, OneLinePerEntryFillsEveryEntry) {
    const DateNames n = read(
        "ZO\nMA\nDI\nWO\nDO\nVR\nZA\nJAN\nFEB\nMRT\nAPR\nMEI\nJUN\nJUL\nAUG\nSEP\nOKT\nNOV\nDEC\n"
        "ignored after the nineteenth piece\n");
    EXPECT_EQ(days(n), (std::vector<std::string>{"ZO", "MA", "DI", "WO", "DO", "VR", "ZA"}));
    EXPECT_EQ(months(n), (std::vector<std::string>{"JAN", "FEB", "MRT", "APR", "MEI", "JUN", "JUL",
                                                   "AUG", "SEP", "OKT", "NOV", "DEC"}));
}

TEST_F(LanguageFile, LongerLinesSplitIntoPiecesAndShortOnesKeepTheirNewline) {
    // Three-letter weekdays: "SUN" and then its newline alone are two pieces.
    DateNames n = read("SUN\nMON\nTUE\nWED\nTHU\nFRI\nSAT\nJANUARY\n");
    EXPECT_EQ(days(n), (std::vector<std::string>{"SU", "\n", "MO", "\n", "TU", "\n", "WE"}));
    // The months start with the newline of the fourth line; "THU\n" gives
    // "THU" (its newline is the fourth character), then "FRI\n", "SAT\n",
    // "JANU" and "ARY\n".
    EXPECT_EQ(months(n), (std::vector<std::string>{"\n", "THU", "FRI", "SAT", "JAN", "ARY", "JUL",
                                                   "AUG", "SEP", "OCT", "NOW", "DEC"}));
    n = read("S\nM\n");
    EXPECT_EQ(days(n)[0], "S\n");
    EXPECT_EQ(days(n)[1], "M\n");
    EXPECT_EQ(days(n)[2], "TU");
}

TEST_F(LanguageFile, EndOfFileKeepsTheRemainingBuiltInEntries) {
    DateNames n = read("A1\nB2\nC3\nD4\nE5\nF6\nG7\n");
    EXPECT_EQ(days(n), (std::vector<std::string>{"A1", "B2", "C3", "D4", "E5", "F6", "G7"}));
    EXPECT_EQ(months(n), builtin_months);
    n = read("XY\nZW");
    EXPECT_EQ(days(n), (std::vector<std::string>{"XY", "ZW", "TU", "WE", "TH", "FR", "SA"}));
    n = read("");
    EXPECT_EQ(days(n), builtin_days);
}

TEST_F(LanguageFile, MissingFileKeepsTheBuiltInTables) {
    DateNames n = builtin_date_names();
    read_language_file((dir / "absent").c_str(), n);
    EXPECT_EQ(days(n), builtin_days);
    EXPECT_EQ(months(n), builtin_months);
}

// get_lang finds the file through the X11 path mapping ($X11ROOT here).
TEST_F(LanguageFile, GetLangReadsTheMappedPath) {
    const std::string folder = dir / "Xfree86/lib/X11/app-defaults";
    ASSERT_EQ(testx::run({"mkdir", "-p", folder}).status, 0);
    dir.write("Xfree86/lib/X11/app-defaults/dorvel.language", "ZO\n");
    ASSERT_EQ(setenv("X11ROOT", dir.path().c_str(), 1), 0);
    DateNames n = builtin_date_names();
    get_lang(n);
    unsetenv("X11ROOT");
    EXPECT_EQ(days(n)[0], "ZO");
    EXPECT_EQ(days(n)[1], "MO");
}

}  // namespace
