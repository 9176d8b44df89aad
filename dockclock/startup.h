// Start-up of the dock clock before any X connection: the program name, the
// scan of the command line, the usage and version texts, and the reading of
// the weekday and month names from the language file. Needs no display.
// `main` (dorvel.cpp) runs them in that order; start at `scan_options`.
#pragma once

#include <string>

#include "face.h"

// The name the version check compares: the last six characters of the
// invocation name when it is longer than five, else all of it. Points into
// `argv0`.
const char* program_name(const char* argv0);

// What the option scan decided.
enum class ScanResult {
    run,         // start the clock
    usage_ok,    // print the usage text, end with status 0
    usage_fail,  // print the usage text, end with status 1
    version,     // print the version, end with status 0
};

// Scans argv[1..argc-1] left to right: "-digital" sets `digital` to 1,
// "-display" and arguments not beginning with "-" are passed over; any other
// "-d..." fails, "-v..." asks for the version, every other "-..." for the
// usage text. The first argument that ends the program decides.
ScanResult scan_options(int argc, char* const argv[], int& digital);

// The usage text, starting and ending with an empty line.
std::string usage_text();

// "1.0b2\n" when `prog_name` is "dorvel", else nothing.
std::string version_text(const char* prog_name);

// The language file's path under the X11 tree, before the platform maps it.
inline constexpr const char* kLanguageFile = "/Xfree86/lib/X11/app-defaults/dorvel.language";

// Replaces the entries of `names` with those of the file `path`, if it opens:
// seven pieces of at most 3 characters for the weekdays (the first 2 reach an
// entry), then twelve of at most 4 for the months (the first 3 reach an
// entry); a piece ends after a newline. At the end of the file the remaining
// entries keep their values. A file that cannot be opened changes nothing.
void read_language_file(const char* path, DateNames& names);

// read_language_file of the language file, mapped into the X11 installation.
void get_lang(DateNames& names);
