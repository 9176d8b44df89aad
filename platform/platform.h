// Small services the programs expect of their platform beyond POSIX and X11:
// a file copy that replaces its target, the mapping of a path into the X11
// installation, and a sleep in milliseconds. Any program may use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class CopyResult { copied, missing_source, failed };

// Copies the whole file `from` over `to`: the bytes go to a temporary file
// beside `to`, flushed, given the mode of `from`, then renamed over `to`, so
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

// Sleeps for `ms` milliseconds; a signal that interrupts the sleep does not
// shorten it.
void sleep_ms(unsigned ms);

}  // namespace platform
