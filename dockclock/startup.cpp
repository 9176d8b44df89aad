// Program name, option scan, usage and version, language file; see startup.h.
#include "startup.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Reads one piece of at most `max` characters (ending after a newline) and
// copies its first max - 1 characters into `entry`, NUL-padded when shorter;
// the entry's last byte is left alone. False at the end of the file.
template <size_t N>
bool read_entry(std::FILE* f, char (&entry)[N]) {
    constexpr size_t max = N;  // a piece holds one character more than the entry
    char piece[max + 1];
    if (!std::fgets(piece, static_cast<int>(sizeof piece), f)) return false;
    // strncpy's semantics, spelled out: the compiler warns on the intended
    // cut of a longer piece.
    const size_t len = strnlen(piece, N - 1);
    std::memcpy(entry, piece, len);
    std::memset(entry + len, 0, N - 1 - len);
    return true;
}

}  // namespace

const char* program_name(const char* argv0) {
    const size_t n = std::strlen(argv0);
    return n > 5 ? argv0 + n - 6 : argv0;
}

ScanResult scan_options(int argc, char* const argv[], int& digital) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') continue;
        switch (arg[1]) {
            case 'd':
                if (std::strcmp(arg, "-digital") == 0)
                    digital = 1;
                else if (std::strcmp(arg, "-display") != 0)
                    return ScanResult::usage_fail;
                break;
            case 'v':
                return ScanResult::version;
            default:
                return ScanResult::usage_ok;
        }
    }
    return ScanResult::run;
}

std::string usage_text() {
    return "\n"
           "dorvel - a dock clock with an analog and a digital face, by the dorvel developers\n"
           "\n"
           "usage:\n"
           "\t-digital\tdigital clock\n"
           "\t-display <display name>\n"
           "\t-h\tthis screen\n"
           "\t-v\tprint the version number\n"
           "\n";
}

std::string version_text(const char* prog_name) {
    return std::strcmp(prog_name, "dorvel") == 0 ? "1.0b2\n" : "";
}

void read_language_file(const char* path, DateNames& names) {
    FilePtr f(std::fopen(path, "r"));
    if (!f) return;
    for (auto& day : names.day_of_week)
        if (!read_entry(f.get(), day)) return;
    for (auto& month : names.mon_of_year)
        if (!read_entry(f.get(), month)) return;
}

void get_lang(DateNames& names) {
    read_language_file(platform::map_x11_path(kLanguageFile).c_str(), names);
}
