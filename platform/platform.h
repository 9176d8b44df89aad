// Small services the programs expect of their platform beyond POSIX and X11:
// a file copy that replaces its target, the mapping of a path into the X11
// installation, large blocks of memory, and a sleep in milliseconds. Any
// program may use it.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

namespace platform {

enum class CopyResult { copied, missing_source, failed };

// Copies the whole file `from` over `to`: the bytes go to a temporary file
// beside `to` (mode 0600 while it is written; its name cut to stay within
// 255 bytes), flushed, given the mode of `from`, then renamed over `to`, so
// `to` is either its old self or a full copy. On failure `why` holds
// "PATH: reason" and no temporary file is left behind. A source that does not
// exist gives missing_source.
CopyResult copy_file(const std::string& from, const std::string& to, std::string& why);

// Maps a path of the X11 installation's old layout. A path under
// "/Xfree86/lib/X11/" becomes $X11ROOT followed by the path unchanged when
// X11ROOT is set, else the path with "/Xfree86/lib/X11" replaced by the
// build's X11 folder. Every other path comes back unchanged.
std::string map_x11_path(std::string_view path);

// Asks the kernel for every whole page of `block` at once, ready for
// writing: for a large block about to be filled, one request costs less than
// a fault per page. A hint only: where the system lacks it, nothing happens.
void populate_pages(void* block, std::size_t bytes) noexcept;

// Memory for large tables and buffers, such as those of a program that reads
// a file of megabytes and is done in a fraction of a second: there the
// kernel's clearing of fresh pages is a large part of the time, and it costs
// far less per byte in huge pages. From 1 MiB up a block is a mapping of its
// own, rounded up to whole huge pages (2 MiB), aligned to one and marked for
// them; its pages come as they are first touched. Smaller blocks come from
// malloc, and from 256 KiB up get all their pages at once. A mapping reads
// as zeros; `zeroed` clears a smaller block too. The huge pages are a hint:
// without them the block works the same. Throws std::bad_alloc.
// `large_free` must be given the size that `large_alloc` was given.
inline constexpr std::size_t kLargeMappedFrom = std::size_t{1} << 20;
void* large_alloc(std::size_t bytes, bool zeroed = false);
void large_free(void* block, std::size_t bytes) noexcept;
// The usable size of a block asked for with `bytes`: at least `bytes`.
std::size_t large_size(std::size_t bytes) noexcept;

// std::vector's allocator for such tables.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(large_alloc(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { large_free(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

// Sleeps for `ms` milliseconds; a signal that interrupts the sleep does not
// shorten it.
void sleep_ms(unsigned ms);

}  // namespace platform
