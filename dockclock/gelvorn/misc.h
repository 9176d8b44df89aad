// Command launching for the dock clock: a table-driven tokeniser that knows
// blanks, double and single quotes and backslash escapes (`next_token`), the
// split of a whole command line into words (`parse_command`) and the start of
// that command as a child process that nobody waits for (`execCommand`).
// Part of the dock-window library. Needs no display.
#pragma once

#include <sys/types.h>

#include <cstdint>

// Scan states 0..8 by character class 0..5 (other, blank/tab, backslash,
// double quote, end of string, single quote): {next state, copy flag}. A state
// is final when its class-0 copy flag is negative (states 5 and 8).
extern const std::int16_t mtable[9][6][2];

// Cuts the next word off `word`. Returns it as a new malloc'ed string (the
// caller frees it), or null when there is none or it collected no character.
// `*next` receives the position right after the blank or tab that ended the
// word, or null when the scan reached the end of the string.
char* next_token(const char* word, const char** next);

// Splits `command` into words: `*argv` receives a new malloc'ed vector of
// `*argc` new malloc'ed words in command-line order, with no terminating null
// (the caller frees all of them). Stops at the first empty word.
void parse_command(const char* command, char*** argv, int* argc);

// Starts `command` as a child process (execvp of its first word, found along
// PATH) and returns at once: the child's pid, -1 when fork failed, 0 when the
// command has no word (nothing is started). A child whose program cannot run
// exits with status 10. Never waits; the caller reaps its children.
pid_t execCommand(const char* command);
