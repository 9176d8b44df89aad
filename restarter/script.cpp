// Script text of the workspace saver; see script.h.
#include "script.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace lunket {

// Only the first full stop counts: "alpha.beta.gamma" gives the node part "alpha", and ".hidden"
// gives an empty one, which then matches an empty machine name.
Host::Host(std::string name) : name_(std::move(name)) {
    if (auto dot = name_.find('.'); dot != std::string::npos) node_ = name_.substr(0, dot);
}

bool Host::matches(std::string_view machine) const {
    return machine == name_ || (node_ && machine == *node_);
}

// With increments 6 and 13 and base 10 by 4, 490x316 pixels become (490-10)/6 = 80 by (316-4)/13 =
// 24.
Size size_in_increments(unsigned width, unsigned height, const std::optional<SizeHints>& hints) {
    Size size{width, height};
    if (!hints || !(hints->supplied & kResizeIncSupplied)) return size;
    if (hints->supplied & kBaseSizeSupplied) {
        // The subtraction is done in signed long long, so width 5 with base 10 gives -5, which is
        // raised to 0; in unsigned arithmetic it would wrap to a huge size.
        size.width = std::max(0LL, size.width - hints->base_width);
        size.height = std::max(0LL, size.height - hints->base_height);
    }
    // Raising the divisor to at least 1 prevents division by zero. The division drops a partial
    // increment: 485/6 gives 80.
    size.width /= std::max(1, hints->width_inc);
    size.height /= std::max(1, hints->height_inc);
    return size;
}

namespace {

// Explicit ranges keep the result independent of the locale; bytes above 127 fail every test, so a
// word holding UTF-8 letters gets quoted.
bool plain_char(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("/.-_+,:@%").find(static_cast<char>(c)) != std::string_view::npos;
}

bool reserved_word(std::string_view word) {
    static constexpr std::array<std::string_view, 17> reserved = {
        "case",     "coproc", "do", "done",   "elif", "else", "esac",  "fi",   "for",
        "function", "if",     "in", "select", "then", "time", "until", "while"};
    return std::find(reserved.begin(), reserved.end(), word) != reserved.end();
}

}  // namespace

std::string shell_word(std::string_view word, bool first) {
    // all_of is true for an empty range, so the empty word needs its own test; unquoted, it would
    // vanish from the command line.
    bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return plain_char(static_cast<unsigned char>(c));
    });
    if (plain && !(first && reserved_word(word))) return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string command_line(const Client& client) {
    const auto& words = client.command;
    if (words.empty()) return {};
    bool has_geometry = std::find(words.begin(), words.end(), "-geometry") != words.end();
    std::string line = shell_word(words[0], true) + ' ';
    if (!has_geometry) {
        Size size = size_in_increments(client.width, client.height, client.hints);
        char geometry[96];
        // The plus signs are fixed text, so a negative position keeps its own sign after them: x
        // -10 and y -5 give "+-10+-5".
        std::snprintf(geometry, sizeof geometry, "-geometry %lldx%lld+%d+%d ", size.width,
                      size.height, client.x, client.y);
        line += geometry;
    }
    for (size_t i = 1; i < words.size(); ++i) line += shell_word(words[i], false) + ' ';
    return line;
}

std::string script(const std::vector<Client>& clients) {
    std::string text = "#!/bin/sh\n";
    bool first = true;
    for (const Client& client : clients) {
        if (client.command.empty()) continue;  // nothing to start again
        // The separator goes in before every written client but the first, so the last one runs in
        // the foreground. A flag is used, not an index, because skipped clients must not leave a
        // stray "&".
        if (!first) text += "&\n";
        first = false;
        text += command_line(client);
    }
    text += '\n';
    return text;
}

std::string failure_message(Failure failure, std::string_view program) {
    std::string name(program);
    switch (failure) {
        case Failure::no_host_name:
            return name + ": could not get HOSTNAME environment variable";
        case Failure::no_display:
            return name + ": could not open display\n";
        case Failure::no_window_list:
            return name + ": XQueryTree() failed\n";
    }
    return {};
}

}  // namespace lunket
