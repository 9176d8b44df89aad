// The display-free core of the workspace saver `lunket`: which machine names
// count as this host, the size of a client in resize increments, the shell
// form of a command word, and the restart script made of client records.
//
// Start at `script()`: it turns the records that the X side gathered (see
// clients.h) into the exact text that `lunket` writes. Nothing here includes
// an X header; the size-hint flags are mirrored as plain constants.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lunket {

// The host name from the environment and its node part (the text before the
// first full stop; absent when the name holds no full stop).
class Host {
public:
    explicit Host(std::string name);
    // Whether a client's machine name names this host: equal to the whole
    // name or to the node part, byte for byte, letter case significant.
    bool matches(std::string_view machine) const;

private:
    std::string name_;
    std::optional<std::string> node_;
};

// Bits of the mask of supplied fields that the X library reports for
// WM_NORMAL_HINTS (same values as PResizeInc and PBaseSize).
inline constexpr long kResizeIncSupplied = 0x40;
inline constexpr long kBaseSizeSupplied = 0x100;

// The part of a client's WM_NORMAL_HINTS that the size conversion uses.
struct SizeHints {
    long supplied = 0;  // the mask returned by the X library, not the flags field
    int width_inc = 0;
    int height_inc = 0;
    int base_width = 0;
    int base_height = 0;
};

struct Size {
    long long width = 0;
    long long height = 0;
    bool operator==(const Size&) const = default;
};

// The size written for a client window of `width` x `height` pixels. Without
// hints it stays in pixels. With hints whose mask holds the resize increments,
// the base size is first taken off (when the mask holds it too), then the
// rest is divided by the increments, an increment of 0 or less counting as 1.
// A client smaller than its base size gets 0 increments, never a negative size.
Size size_in_increments(unsigned width, unsigned height, const std::optional<SizeHints>& hints);

// One word as /bin/sh reads it back unchanged: plain words (letters, digits
// and / . - _ + , : @ %) as they are, everything else, the empty word
// included, between single quotes with each quote written as '\''. With
// `first`, the words that shells reserve at the start of a command are quoted
// too, so that they run as the command.
std::string shell_word(std::string_view word, bool first);

// What the X side gathered for one client of this machine.
struct Client {
    std::vector<std::string> command;  // the words of WM_COMMAND
    unsigned width = 0;                // of the client window, in pixels
    unsigned height = 0;
    int x = 0;  // of the top-level window (the frame, or the client itself)
    int y = 0;
    std::optional<SizeHints> hints;  // absent when WM_NORMAL_HINTS cannot be read
};

// The command line of one client, without a line end: every word in its shell
// form followed by one blank, with "-geometry WxH+X+Y " after the first word
// unless a word is exactly "-geometry". Empty for a command without words.
std::string command_line(const Client& client);

// The whole script: "#!/bin/sh", one command line per client in the given
// order (clients without words are left out), "&" after every line but the
// last, and a final newline; "#!/bin/sh" and an empty line when none is left.
std::string script(const std::vector<Client>& clients);

// The start-up failures of `lunket` and their messages, for the program name
// `program`. They go to standard output; the first has no line end.
enum class Failure { no_host_name, no_display, no_window_list };
std::string failure_message(Failure failure, std::string_view program);

}  // namespace lunket
