// Files: "~" expansion, reading with file names, and the atomic save: the
// target is replaced whole or not at all, keeps its mode, owner and group,
// is never written while more open than that, and a symbolic link stays a
// link. Failures that need another user or a full disk, and saves traced
// system call by system call, run in a child process, so the test process
// keeps its identity and mounts.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// The user and group "nobody", for files of another user.
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

// A file's permission bits, owner and group.
struct Identity {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const Identity&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Identity& id) {
    return os << std::oct << id.mode << std::dec << " " << id.uid << ":" << id.gid;
}

Identity identity_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

// A write system call of a traced child to a file under the traced folder,
// with that file's identity at that moment.
struct WriteSeen {
    std::string path;
    Identity file;
};

struct Traced {
    bool traced = false;  // false: ptrace is not allowed here
    int status = -1;      // the child's exit status, 128 + signal when killed
    std::vector<WriteSeen> writes;
};

// Runs `body` in a child process stopped by ptrace at the entry of every
// system call; for each write of any kind to a file whose path begins with
// `folder`, the file's identity is read through /proc before the write
// happens. `body`'s result is the child's exit status.
Traced trace_writes(const std::string& folder, const std::function<int()>& body) {
    Traced t;
    pid_t pid = fork();
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(77);
        raise(SIGSTOP);
        _exit(body());
    }
    int st = 0;
    if (waitpid(pid, &st, 0) != pid || !WIFSTOPPED(st) ||
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        return t;
    }
    t.traced = true;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    int pass_on = 0;  // a signal that stopped the child, handed back to it
    while (ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on) == 0 && waitpid(pid, &st, 0) == pid) {
        pass_on = 0;
        if (WIFEXITED(st) || WIFSIGNALED(st)) break;
        if (WSTOPSIG(st) != (SIGTRAP | 0x80)) {
            pass_on = WSTOPSIG(st);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 ||
            info.op != PTRACE_SYSCALL_INFO_ENTRY) {
            continue;
        }
        switch (info.entry.nr) {
            case SYS_write:
            case SYS_pwrite64:
            case SYS_writev:
            case SYS_pwritev:
            case SYS_pwritev2:
            case SYS_ftruncate:
            case SYS_fallocate:
                break;
            default:
                continue;
        }
        const std::string fd = fds + std::to_string(info.entry.args[0]);
        char buf[4096];
        ssize_t n = readlink(fd.c_str(), buf, sizeof buf);
        std::string target(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (target.starts_with(folder + "/")) t.writes.push_back({target, identity_of(fd)});
    }
    t.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return t;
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

// No byte goes to the temporary file while it is more open than the file it
// replaces, nor while it has another owner or group; the saved file keeps
// its mode, owner and group (another user's too, when root saves it), also
// set-user-ID and set-group-ID bits, which a change of owner clears. A new
// file has its final mode, 0666 less the umask, all along.
TEST_F(FileTest, NeverWrittenMoreOpenThanTheFile) {
    struct Case {
        const char* name;
        mode_t mode;  // of the file replaced; 0: none, a new file
        mode_t umask;
        bool another_user = false;  // the file belongs to nobody:nogroup
    };
    const Case cases[] = {
        {"private file", 0600, 022},
        {"private file, no umask", 0600, 0},
        {"group may read", 0640, 0},
        {"read-only", 0444, 022},
        {"set-user-ID", 04755, 022},
        {"another user's private file", 0600, 0, true},
        {"another user's set-group-ID file", 02750, 0, true},
        {"another user's set-user-ID file", 04711, 0, true},
        {"new file", 0, 022},
        {"new file, private umask", 0, 077},
    };
    const bool root = geteuid() == 0;
    std::string file = path("f.plist");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.another_user && !root) continue;  // only root may give files away
        std::remove(file.c_str());
        Identity want{static_cast<mode_t>(0666 & ~c.umask), geteuid(), getegid()};
        if (c.mode) {
            spill(file, "old");
            if (c.another_user) {
                ASSERT_EQ(chown(file.c_str(), nobody, nogroup), 0);
            }
            ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
            want = identity_of(file);
        }
        Traced t = trace_writes(dir_, [&] {
            umask(c.umask);
            std::string why;
            return plist::save_to(big_value(100000), file, why) ? 0 : 1;
        });
        if (!t.traced) GTEST_SKIP() << "ptrace is not allowed here";
        ASSERT_EQ(t.status, 0);
        ASSERT_FALSE(t.writes.empty());
        for (const WriteSeen& w : t.writes) {
            EXPECT_NE(w.path, file);  // only the temporary file is written
            EXPECT_EQ(w.file.mode & 0777 & ~want.mode, 0u) << w.file;
            EXPECT_EQ(w.file.uid, want.uid);
            EXPECT_EQ(w.file.gid, want.gid);
        }
        EXPECT_EQ(identity_of(file), want);
        EXPECT_EQ(listing(dir_), (Names{"f.plist", "home"}));
    }
}

// A user who may not give the file its owner or group (only root may give a
// file away; others only their own groups) still saves it: the file becomes
// theirs, with the mode it had, set-user-ID bits included.
TEST_F(FileTest, OwnerThatCannotBeGivenIsNoFailure) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up files of two users";
    std::string folder = path("nobody");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), nobody, nogroup), 0);
    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    const Case cases[] = {
        {"a group the user is not in", nobody, 0, 0640},
        {"another user's file", 0, 0, 0644},
        {"the user's own set-user-ID file", nobody, nogroup, 04755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = folder + "/f.plist";
        spill(file, "old");
        ASSERT_EQ(chown(file.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        int status = 0;
        std::string result = in_child(
            [&] {
                if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) {
                    return std::string("skip");
                }
                std::string why;
                return plist::save_to(S("new"), file, why) ? std::string("saved") : why;
            },
            &status);
        if (status == 77) GTEST_SKIP() << "cannot switch to user nobody";
        ASSERT_EQ(status, 0);
        EXPECT_EQ(result, "saved");
        EXPECT_EQ(slurp(file), "new\n");
        EXPECT_EQ(identity_of(file), (Identity{c.mode, nobody, nogroup}));
        EXPECT_EQ(listing(folder), (Names{"f.plist"}));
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
