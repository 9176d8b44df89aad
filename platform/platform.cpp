// POSIX implementations of the platform services; see platform.h.
#include "platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifndef DESK_X11_ROOT
// Needs no trailing slash: `map_x11_path` appends a remainder that begins with one.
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

// Loops because `write` may take fewer bytes than asked. On false, `errno` still holds the reason,
// which `copy_file` passes on.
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

// The temporary file beside `to`: its name and ".XXXXXX", the name cut so
// that the whole stays within the usual 255-byte limit of a name.
std::string temp_template(const std::string& to) {
    constexpr std::size_t kNameKept = 200;
    std::size_t slash = to.rfind('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    // Only the last path component is cut: a 255-byte name keeps 200 bytes and, with the 7-byte
    // suffix, comes to 207.
    std::string tmp = to.substr(0, name_start + std::min(to.size() - name_start, kNameKept));
    return tmp + ".XXXXXX";
}

}  // namespace

CopyResult copy_file(const std::string& from, const std::string& to, std::string& why) {
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) {
        why = reason(from, errno);
        return errno == ENOENT ? CopyResult::missing_source : CopyResult::failed;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the type check and the mode applied later belong
    // to the very file being read.
    if (::fstat(in.fd, &st) != 0) {
        why = reason(from, errno);
        return CopyResult::failed;
    }
    if (!S_ISREG(st.st_mode)) {
        why = from + ": not a regular file";
        return CopyResult::failed;
    }

    std::string tmp = temp_template(to);
    // `mkostemp` overwrites the X's in `tmp`, so from here `tmp` names the real file for `unlink`
    // and `rename`. Being in the target's folder lets `rename` replace it in one step.
    Fd out{::mkostemp(tmp.data(), O_CLOEXEC)};  // mode 0600 until the copy is whole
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
            // Saved first, since `unlink` may change `errno`.
            int err = errno;
            ::unlink(tmp.c_str());
            why = reason(from, err);
            return CopyResult::failed;
        }
        if (r == 0) break;
        if (!write_all(out.fd, buf, static_cast<size_t>(r))) return fail(errno);
    }
    // Set on the descriptor, so the umask does not trim the mode.
    if (::fchmod(out.fd, st.st_mode & 07777) != 0) return fail(errno);
    // Must precede the rename, or a crash could leave the new name on data that never reached the
    // disk.
    if (::fsync(out.fd) != 0) return fail(errno);
    int fd = out.fd;
    // Takes the descriptor from the guard, which would otherwise close the number a second time;
    // closing by hand also lets a late write error stop the rename.
    out.fd = -1;
    if (::close(fd) != 0) return fail(errno);
    if (::rename(tmp.c_str(), to.c_str()) != 0) return fail(errno);
    return CopyResult::copied;
}

std::string map_x11_path(std::string_view path) {
    constexpr std::string_view old_root = "/Xfree86/lib/X11";
    // The slash is part of the comparison, so neither "/Xfree86/lib/X11x/a" nor the bare folder
    // matches. `substr` clamps, so a shorter path is fine.
    if (path.substr(0, old_root.size() + 1) != std::string(old_root) + "/") return std::string(path);
    if (const char* root = std::getenv("X11ROOT")) return std::string(root) + std::string(path);
    return std::string(DESK_X11_ROOT) + std::string(path.substr(old_root.size()));
}

void populate_pages(void* block, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Start rounds up and end rounds down, leaving out edge pages the block only partly covers.
    // With 4096-byte pages, 0x3000 bytes at 0x1010 give 0x2000 to 0x4000.
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

// Under AddressSanitizer every large block is a malloc, so that the
// sanitizer sees each one.
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_PLAIN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_PLAIN_MALLOC 1
#endif
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPopulatedFrom = 256 * 1024;

#ifndef PLATFORM_PLAIN_MALLOC
// `to` must be a power of two for the mask to work.
std::uintptr_t round_up(std::uintptr_t n, std::uintptr_t to) { return (n + to - 1) & ~(to - 1); }

// A fresh mapping of `len` bytes (whole huge pages) that starts on a
// huge-page boundary: the kernel can back only aligned ranges with them.
void* map_aligned(std::size_t len) {
    // One huge page extra guarantees an aligned start somewhere inside. For 4 MiB mapped at 5 MiB,
    // the block is 6 to 10 MiB, and the 1 MiB on either side is unmapped.
    void* map = ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    const auto aligned = round_up(start, kHugePage);
    if (aligned > start) ::munmap(map, aligned - start);
    const std::size_t tail = start + kHugePage - aligned;
    if (tail) ::munmap(reinterpret_cast<void*>(aligned + len), tail);
#ifdef MADV_HUGEPAGE
    (void)::madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}
#endif

}  // namespace

std::size_t large_size(std::size_t bytes) noexcept {
#ifndef PLATFORM_PLAIN_MALLOC
    if (bytes >= kLargeMappedFrom) return round_up(bytes, kHugePage);
#endif
    return bytes;
}

void* large_alloc(std::size_t bytes, bool zeroed) {
#ifndef PLATFORM_PLAIN_MALLOC
    if (bytes >= kLargeMappedFrom) {
        // Leaves room for both the rounding up and the extra huge page in `map_aligned`, so
        // neither sum wraps.
        if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePage) throw std::bad_alloc();
        return map_aligned(large_size(bytes));
    }
#endif
    // Zero bytes become one, so a null result can only mean failure.
    void* p = zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    if (bytes >= kPopulatedFrom) populate_pages(p, bytes);
    return p;
}

void large_free(void* block, std::size_t bytes) noexcept {
#ifndef PLATFORM_PLAIN_MALLOC
    // The size alone tells a mapping from a malloc block, and `large_size` repeats the rounding: 3
    // MiB + 5 unmaps 4 MiB.
    if (bytes >= kLargeMappedFrom) {
        if (block) ::munmap(block, large_size(bytes));
        return;
    }
#else
    (void)bytes;
#endif
    std::free(block);
}

void sleep_ms(unsigned ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // `nanosleep` writes the unslept time back into `left`, so each retry sleeps only the
    // remainder.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
