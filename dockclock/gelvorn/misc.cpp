// Command launching; see misc.h.
#include "misc.h"

const std::int16_t mtable[9][6][2] = {};

char* next_token(const char*, const char** next) {
    *next = nullptr;
    return nullptr;
}

void parse_command(const char*, char*** argv, int* argc) {
    *argv = nullptr;
    *argc = 0;
}

pid_t execCommand(const char*) { return 0; }
