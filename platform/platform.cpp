// POSIX implementations of the platform services; see platform.h.
#include "platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifndef DESK_X11_ROOT
#define DESK_X11_ROOT "/usr/share/X11"
#endif

namespace platform {
namespace {

std::string reason(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// Closes a descriptor on every exit path.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

CopyResult copy_file(const std::string& from, const std::string& to, std::string& why) {
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) {
        why = reason(from, errno);
        return errno == ENOENT ? CopyResult::missing_source : CopyResult::failed;
    }
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) {
        why = reason(from, errno);
        return CopyResult::failed;
    }
    if (!S_ISREG(st.st_mode)) {
        why = from + ": not a regular file";
        return CopyResult::failed;
    }

    std::string tmp = to + ".XXXXXX";
    Fd out{::mkostemp(tmp.data(), O_CLOEXEC)};
    if (out.fd < 0) {
        why = reason(to, errno);
        return CopyResult::failed;
    }
    auto fail = [&](int err) {
        why = reason(to, err);
        ::unlink(tmp.c_str());
        return CopyResult::failed;
    };

    char buf[1 << 16];
    for (;;) {
        ssize_t r = ::read(in.fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::unlink(tmp.c_str());
            why = reason(from, err);
            return CopyResult::failed;
        }
        if (r == 0) break;
        if (!write_all(out.fd, buf, static_cast<size_t>(r))) return fail(errno);
    }
    if (::fchmod(out.fd, st.st_mode & 07777) != 0) return fail(errno);
    if (::fsync(out.fd) != 0) return fail(errno);
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) return fail(errno);
    if (::rename(tmp.c_str(), to.c_str()) != 0) return fail(errno);
    return CopyResult::copied;
}

std::string map_x11_path(std::string_view path) {
    constexpr std::string_view old_root = "/Xfree86/lib/X11";
    if (path.substr(0, old_root.size() + 1) != std::string(old_root) + "/") return std::string(path);
    if (const char* root = std::getenv("X11ROOT")) return std::string(root) + std::string(path);
    return std::string(DESK_X11_ROOT) + std::string(path.substr(old_root.size()));
}

void populate_pages(void* block, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

void sleep_ms(unsigned ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
