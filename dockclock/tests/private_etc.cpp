// Runs a program with rc files of the tests' own at /etc/dorvelrc and
// /etc/dorvelrc.fixed, in a private mount namespace of this process, so the
// machine's /etc is never touched:
//
//   dorvel_private_etc SCRATCH PROGRAM [ARGUMENTS...]
//
// SCRATCH/dorvelrc and SCRATCH/dorvelrc.fixed, where they exist, are bound
// over the two paths; where one does not, that path does not exist for the
// program. /etc is a copy-on-write layer over the real one (in a tmpfs at
// SCRATCH/layer), so the mount points can be made. Exits with 77, before
// anything is mounted outside the private namespace, where no private
// namespace or mount is allowed; with 1 on any other failure.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr int kCannotMount = 77;

[[noreturn]] void fail(int status, const std::string& what) {
    std::perror(what.c_str());
    _exit(status);
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fputs("usage: dorvel_private_etc SCRATCH PROGRAM [ARGUMENTS...]\n", stderr);
        return 1;
    }
    const std::string scratch = argv[1];
    if (unshare(CLONE_NEWNS) != 0) fail(kCannotMount, "unshare");
    // From here on, no mount reaches the machine's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        fail(kCannotMount, "private /");

    const std::string layer = scratch + "/layer";
    if (mkdir(layer.c_str(), 0700) != 0 && errno != EEXIST) fail(1, layer);
    if (mount("tmpfs", layer.c_str(), "tmpfs", 0, "size=1m") != 0) fail(kCannotMount, "tmpfs");
    const std::string upper = layer + "/upper";
    const std::string work = layer + "/work";
    if (mkdir(upper.c_str(), 0755) != 0 || mkdir(work.c_str(), 0700) != 0) fail(1, layer);
    const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
    if (mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0)
        fail(kCannotMount, "overlay on /etc");

    for (const char* name : {"dorvelrc", "dorvelrc.fixed"}) {
        const std::string target = std::string("/etc/") + name;
        const std::string source = scratch + "/" + name;
        if (exists(target) && unlink(target.c_str()) != 0) fail(1, target);
        if (!exists(source)) continue;
        const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) fail(1, target);
        close(fd);
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            fail(1, "bind " + source);
    }
    execvp(argv[2], argv + 2);
    fail(127, argv[2]);
}
