// Tests of the platform services: the replacing file copy, the X11 path
// mapping, large blocks and the millisecond sleep.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform.h"

namespace fs = std::filesystem;

namespace {

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/platform-test-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static void write(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
    fs::path dir_;
};

using CopyTest = TempDir;

// The copy replaces its target whole and takes the source's mode.
TEST_F(CopyTest, ReplacesTargetAndKeepsSourceMode) {
    std::string big(300000, 'x');
    big[12345] = '\0';
    write(path("src"), big);
    chmod(path("src").c_str(), 0640);
    write(path("dst"), "old contents");
    std::string why;
    ASSERT_EQ(platform::copy_file(path("src"), path("dst"), why), platform::CopyResult::copied) << why;
    EXPECT_EQ(read(path("dst")), big);
    struct stat st {};
    stat(path("dst").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), 2u);  // no temporary file left
}

TEST_F(CopyTest, MissingSourceIsToldApart) {
    std::string why;
    EXPECT_EQ(platform::copy_file(path("nope"), path("dst"), why), platform::CopyResult::missing_source);
    EXPECT_EQ(why, path("nope") + ": No such file or directory");
    EXPECT_FALSE(fs::exists(path("dst")));
}

// A copy that cannot be made leaves the target as it was and no stray file.
TEST_F(CopyTest, FailureLeavesTargetUntouched) {
    write(path("src"), "new");
    fs::create_directory(path("dir"));
    write(path("dir/inside"), "keep");
    std::string why;
    EXPECT_EQ(platform::copy_file(path("src"), path("dir"), why), platform::CopyResult::failed);
    EXPECT_EQ(why.rfind(path("dir") + ": ", 0), 0u) << why;
    EXPECT_EQ(read(path("dir/inside")), "keep");
    EXPECT_EQ(entries(), 2u);

    EXPECT_EQ(platform::copy_file(path("src"), path("no/such/folder/dst"), why), platform::CopyResult::failed);
    EXPECT_EQ(platform::copy_file(path("dir"), path("dst"), why), platform::CopyResult::failed);
    EXPECT_EQ(why, path("dir") + ": not a regular file");
}

// A target whose name uses the whole 255-byte limit is copied all the same:
// the temporary file beside it gets a shorter name.
TEST_F(CopyTest, LongestNameIsCopied) {
    write(path("src"), "bytes");
    const std::string target = path(std::string(255, 't'));
    std::string why;
    ASSERT_EQ(platform::copy_file(path("src"), target, why), platform::CopyResult::copied) << why;
    EXPECT_EQ(read(target), "bytes");
    EXPECT_EQ(entries(), 2u);
}

// Paths of the old X11 layout map under X11ROOT when it is set, else into the
// build's X11 folder; every other path is left alone.
TEST(MapX11Path, Table) {
    struct Case {
        const char* x11root;  // nullptr: unset
        const char* in;
        std::string out;
    };
    const std::string root = DESK_X11_ROOT;
    const Case cases[] = {
        {nullptr, "/Xfree86/lib/X11/app-defaults/dorvel.language", root + "/app-defaults/dorvel.language"},
        {"/opt/x", "/Xfree86/lib/X11/app-defaults/dorvel.language", "/opt/x/Xfree86/lib/X11/app-defaults/dorvel.language"},
        {"", "/Xfree86/lib/X11/a", "/Xfree86/lib/X11/a"},
        {nullptr, "/Xfree86/lib/X11", "/Xfree86/lib/X11"},
        {nullptr, "/Xfree86/lib/X11x/a", "/Xfree86/lib/X11x/a"},
        {nullptr, "/etc/dorvelrc", "/etc/dorvelrc"},
        {"/opt/x", "relative/path", "relative/path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x11root ? c.x11root : "(unset)") + " " + c.in);
        if (c.x11root)
            setenv("X11ROOT", c.x11root, 1);
        else
            unsetenv("X11ROOT");
        EXPECT_EQ(platform::map_x11_path(c.in), c.out);
    }
    unsetenv("X11ROOT");
}

// Every byte of a large block's usable size can be written, on both sides
// of the size where blocks become mappings; a zeroed one reads as zeros.
TEST(LargeBlocks, WholeBlockUsable) {
    const std::size_t mib = std::size_t{1} << 20;
    for (std::size_t bytes :
         {std::size_t{0}, std::size_t{1}, std::size_t{300} << 10, platform::kLargeMappedFrom - 1,
          platform::kLargeMappedFrom, 3 * mib + 5}) {
        SCOPED_TRACE(bytes);
        const std::size_t size = platform::large_size(bytes);
        EXPECT_GE(size, bytes);
        for (bool zeroed : {false, true}) {
            auto* p = static_cast<unsigned char*>(platform::large_alloc(bytes, zeroed));
            ASSERT_NE(p, nullptr);
            if (zeroed) {
                std::size_t nonzero = 0;
                for (std::size_t i = 0; i < bytes; ++i) nonzero += p[i] != 0;
                EXPECT_EQ(nonzero, 0u);
            }
            for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(i);
            if (size) {
                EXPECT_EQ(p[size - 1], static_cast<unsigned char>(size - 1));
            }
            platform::large_free(p, bytes);
        }
    }
}

// A vector on large blocks keeps its elements through growth.
TEST(LargeBlocks, VectorAllocator) {
    std::vector<std::uint64_t, platform::LargeAllocator<std::uint64_t>> v;
    for (std::uint64_t i = 0; i < 400000; ++i) v.push_back(i * 7);
    std::uint64_t wrong = 0;
    for (std::uint64_t i = 0; i < v.size(); ++i) wrong += v[i] != i * 7;
    EXPECT_EQ(wrong, 0u);
    EXPECT_THROW(v.reserve(v.max_size() + 1), std::length_error);
}

extern "C" void on_alarm(int) {}

// A signal arriving mid-sleep does not cut the sleep short.
TEST(SleepMs, SignalDoesNotShortenIt) {
    struct sigaction sa {};
    sa.sa_handler = on_alarm;
    sigaction(SIGALRM, &sa, nullptr);
    itimerval t{{0, 0}, {0, 20000}};
    setitimer(ITIMER_REAL, &t, nullptr);
    auto start = std::chrono::steady_clock::now();
    platform::sleep_ms(120);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 120);
    signal(SIGALRM, SIG_DFL);
}

}  // namespace
