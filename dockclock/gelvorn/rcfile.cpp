// The rc-file reader; see rcfile.h. Pieces are what fgets gives with a buffer
// of 128 bytes; a NUL byte ends the text of its piece for the key search.
#include "rcfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Gives the first key of the table found in `piece` its value.
void apply_piece(const char* piece, const RcKey* keys) {
    for (const RcKey* key = keys; key->label; ++key) {
        const char* found = std::strstr(piece, key->label);
        if (!found) continue;
        const char* value = found + std::strlen(key->label);
        value += std::strspn(value, " :\t\n");
        const std::size_t length = std::strcspn(value, "#\n");
        char* copy = strndup(value, length);
        if (!copy) return;  // keep the old value rather than lose it
        std::free(*key->target);
        *key->target = copy;
        return;
    }
}

}  // namespace

void parse_rcfile(const char* filename, const RcKey* keys) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename, "r"));
    if (!file) return;
    char piece[128];
    while (std::fgets(piece, sizeof piece, file.get())) apply_piece(piece, keys);
}
