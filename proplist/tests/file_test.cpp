// Files: "~" expansion, reading with file names, and the atomic save: the
// target is replaced whole or not at all, keeps its mode, and a symbolic link
// stays a link. Failures that need another user or a full disk run in a
// child process, so the test process keeps its identity and mounts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "plist.h"
#include "support.h"

namespace {

using plist_test::A;
using plist_test::B;
using plist_test::M;
using plist_test::S;
using plist_test::slurp;
using plist_test::spill;

using Names = std::vector<std::string>;

mode_t mode_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool is_link(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A value whose file form is `bytes` long or more.
plist::Value big_value(std::size_t bytes) {
    plist::Value d = plist::Value::dictionary();
    for (std::size_t i = 0; i * 40 < bytes; ++i) {
        d.insert("Key" + std::to_string(i), S("a value of some thirty bytes."));
    }
    return d;
}

class FileTest : public plist_test::FolderTest {
protected:
    // Runs `body` in a child process; its result line comes back through a
    // file. Exit status 77 from the child means "cannot be set up here".
    std::string in_child(const std::function<std::string()>& body, int* status_out) {
        std::string result_file = path("child-result");
        spill(result_file, "");
        chmod(result_file.c_str(), 0666);  // writable by a child that changed user
        pid_t pid = fork();
        if (pid == 0) {
            std::string r = body();
            if (r == "skip") _exit(77);
            spill(result_file, r);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        *status_out = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::string r = slurp(result_file);
        std::remove(result_file.c_str());
        return r;
    }
};

// "~" and "~/..." use HOME; "~name/..." that user's home; an unknown user or
// a "~" elsewhere leaves the path as it is.
TEST_F(FileTest, ExpandTilde) {
    std::string home = dir_ + "/home";
    EXPECT_EQ(plist::expand_tilde("~"), home);
    EXPECT_EQ(plist::expand_tilde("~/x/y.plist"), home + "/x/y.plist");
    EXPECT_EQ(plist::expand_tilde("a/~/b"), "a/~/b");
    EXPECT_EQ(plist::expand_tilde(""), "");
    EXPECT_EQ(plist::expand_tilde("~no_such_user_for_tests/x"), "~no_such_user_for_tests/x");
    passwd* root = getpwnam("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(plist::expand_tilde("~root/x"), std::string(root->pw_dir) + "/x");
    EXPECT_EQ(plist::expand_tilde("~root"), std::string(root->pw_dir));

    passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    std::string own_home = me->pw_dir;
    unsetenv("HOME");
    EXPECT_EQ(plist::expand_tilde("~/x"), own_home + "/x");
    setenv("HOME", "", 1);
    EXPECT_EQ(plist::expand_tilde("~/x"), own_home + "/x");
}

// A tree read from a file carries the expanded path; its errors name it too.
TEST_F(FileTest, ReadFileRecordsExpandedName) {
    spill(dir_ + "/home/d.plist", "{a = b;}");
    plist::Parsed p = plist::read_file("~/d.plist");
    ASSERT_TRUE(p) << p.error.message();
    EXPECT_EQ(p.value.filename(), dir_ + "/home/d.plist");
    spill(dir_ + "/home/d.plist", "{a = b");
    EXPECT_EQ(plist::read_file("~/d.plist").error.message(),
              dir_ + "/home/d.plist:1:1: unterminated dictionary");
}

// save() writes under the recorded name, leaving no temporary file behind.
TEST_F(FileTest, SaveUnderRecordedName) {
    std::string file = path("d.plist");
    spill(file, "{a = b;}");
    plist::Parsed p = plist::read_file(file);
    ASSERT_TRUE(p);
    p.value.insert("c", A({S("d"), B("\x01")}));
    std::string why;
    ASSERT_TRUE(plist::save(p.value, why)) << why;
    EXPECT_EQ(slurp(file), "{\n    a = b;\n    c = (d, <01>);\n}\n");
    EXPECT_EQ(listing(dir_), (Names{"d.plist", "home"}));

    EXPECT_FALSE(plist::save(M(), why));
    EXPECT_EQ(why, "property list has no file name");
    EXPECT_FALSE(plist::save_to(plist::Value(), file, why));
    EXPECT_EQ(why, file + ": nothing to save");
}

// The replaced file's mode is kept; a new file gets 0666 less the umask.
TEST_F(FileTest, ModeKept) {
    std::string why;
    for (mode_t mode : {0600, 0640, 0755, 0444}) {
        SCOPED_TRACE(mode);
        std::string file = path("m.plist");
        spill(file, "old");
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(plist::save_to(S("new"), file, why)) << why;
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_EQ(slurp(file), "new\n");
    }
    for (mode_t mask : {022, 077, 0}) {
        SCOPED_TRACE(mask);
        std::string file = path("new" + std::to_string(mask) + ".plist");
        mode_t old = umask(mask);
        bool ok = plist::save_to(S("x"), file, why);
        umask(old);
        ASSERT_TRUE(ok) << why;
        EXPECT_EQ(mode_of(file), 0666 & ~mask);
    }
}

// Saving through a symbolic link (also a chain of them, relative or not, or
// one whose file does not exist yet) replaces the file it points to and
// keeps the link; the temporary file goes beside the real file.
TEST_F(FileTest, SymbolicLinksKept) {
    std::string why;
    std::filesystem::create_directory(path("real"));
    std::filesystem::create_directory(path("links"));
    std::string real = path("real/r.plist");
    spill(real, "old");
    ASSERT_EQ(symlink("../real/r.plist", path("links/relative").c_str()), 0);
    ASSERT_EQ(symlink(path("links/relative").c_str(), path("links/chain").c_str()), 0);
    ASSERT_EQ(chmod(real.c_str(), 0604), 0);

    ASSERT_TRUE(plist::save_to(S("one"), path("links/relative"), why)) << why;
    EXPECT_EQ(slurp(real), "one\n");
    ASSERT_TRUE(plist::save_to(S("two"), path("links/chain"), why)) << why;
    EXPECT_EQ(slurp(real), "two\n");
    EXPECT_TRUE(is_link(path("links/relative")));
    EXPECT_TRUE(is_link(path("links/chain")));
    EXPECT_EQ(mode_of(real), 0604u);
    EXPECT_EQ(listing(path("links")), (Names{"chain", "relative"}));
    EXPECT_EQ(listing(path("real")), (Names{"r.plist"}));

    ASSERT_EQ(symlink("not-yet.plist", path("real/dangling").c_str()), 0);
    ASSERT_TRUE(plist::save_to(S("three"), path("real/dangling"), why)) << why;
    EXPECT_TRUE(is_link(path("real/dangling")));
    EXPECT_EQ(slurp(path("real/not-yet.plist")), "three\n");
}

// A target that is a folder, in a folder that does not exist, or that is not
// a regular file: the save fails with "PATH: reason" and nothing changes.
TEST_F(FileTest, FailuresLeaveEverythingAsItWas) {
    std::string why;
    std::string folder = path("folder");
    std::filesystem::create_directory(folder);
    spill(folder + "/inside", "kept");
    EXPECT_FALSE(plist::save_to(S("x"), folder, why));
    EXPECT_EQ(why, folder + ": Is a directory");
    EXPECT_EQ(slurp(folder + "/inside"), "kept");

    std::string missing = path("no/such/folder/f.plist");
    EXPECT_FALSE(plist::save_to(S("x"), missing, why));
    EXPECT_EQ(why, missing + ": No such file or directory");

    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(plist::save_to(S("x"), fifo, why));
    EXPECT_EQ(why, fifo + ": not a regular file");

    EXPECT_EQ(listing(dir_), (Names{"fifo", "folder", "home"}));
}

// A folder that cannot be written: the save fails and the target stays. As
// root, permissions do not apply, so the save runs as "nobody" in a child.
TEST_F(FileTest, FolderNotWritable) {
    std::string folder = path("locked");
    std::filesystem::create_directory(folder);
    std::string file = folder + "/f.plist";
    spill(file, "old");
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    auto attempt = [&] {
        std::string why;
        bool ok = plist::save_to(S("new"), file, why);
        return ok ? std::string("saved") : why;
    };
    std::string result;
    if (geteuid() == 0) {
        int status = 0;
        result = in_child(
            [&] {
                if (setgid(65534) != 0 || setuid(65534) != 0) return std::string("skip");
                return attempt();
            },
            &status);
        if (status == 77) GTEST_SKIP() << "cannot switch to user nobody";
        ASSERT_EQ(status, 0);
    } else {
        result = attempt();
    }
    EXPECT_EQ(result, file + ": Permission denied");
    EXPECT_EQ(slurp(file), "old");
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(listing(folder), (Names{"f.plist"}));
}

// A write that fails part way (here: the file size limit) removes the
// temporary file and leaves the target whole.
TEST_F(FileTest, WriteFailureLeavesTarget) {
    std::string file = path("f.plist");
    spill(file, "{old = value;}\n");
    int status = 0;
    std::string result = in_child(
        [&] {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip");
            std::string why;
            return plist::save_to(big_value(100000), file, why) ? std::string("saved") : why;
        },
        &status);
    if (status == 77) GTEST_SKIP() << "cannot set a file size limit";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(result, file + ": File too large");
    EXPECT_EQ(slurp(file), "{old = value;}\n");
    EXPECT_EQ(listing(dir_), (Names{"f.plist", "home"}));
}

// A full disk: a small tmpfs of its own, mounted in a private mount
// namespace of a child process. Skipped where mounting is not allowed.
TEST_F(FileTest, FullDiskLeavesTarget) {
    std::string disk = path("disk");
    std::filesystem::create_directory(disk);
    std::string file = disk + "/f.plist";
    int status = 0;
    std::string result = in_child(
        [&] {
            if (unshare(CLONE_NEWNS) != 0) return std::string("skip");
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("skip");
            if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
                return std::string("skip");
            spill(file, "{old = value;}\n");
            // Fill what is left.
            int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            std::string block(4096, 'x');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
            std::string why;
            bool ok = plist::save_to(big_value(20000), file, why);
            std::string out = ok ? std::string("saved") : why;
            out += "|" + slurp(file) + "|";
            for (const auto& e : std::filesystem::directory_iterator(disk)) {
                out += e.path().filename().string() + " ";
            }
            return out;
        },
        &status);
    if (status == 77) GTEST_SKIP() << "no private tmpfs can be mounted here";
    ASSERT_EQ(status, 0);
    // The listing order of a tmpfs folder is not fixed; accept both.
    std::string head = file + ": No space left on device|{old = value;}\n|";
    EXPECT_TRUE(result == head + "f.plist filler " || result == head + "filler f.plist ") << result;
}

}  // namespace
