// Command launching; see misc.h. The tokeniser is the state machine of
// `mtable`: the word grows by the characters whose entry says "copy", and the
// scan stops in a final state (5: a word ended, 8: the string ended before
// any word).
#include "misc.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "list.h"

const std::int16_t mtable[9][6][2] = {
    // other   blank    backslash dquote   end      squote
    {{3, 1}, {0, 0}, {4, 0}, {1, 0}, {8, 0}, {6, 0}},    // 0 between words
    {{1, 1}, {1, 1}, {2, 0}, {3, 0}, {5, 0}, {1, 1}},    // 1 in double quotes
    {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {5, 0}, {1, 1}},    // 2 backslash in double quotes
    {{3, 1}, {5, 0}, {4, 0}, {1, 0}, {5, 0}, {6, 0}},    // 3 in a word
    {{3, 1}, {3, 1}, {3, 1}, {3, 1}, {5, 0}, {3, 1}},    // 4 backslash in a word
    {{-1, -1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},  // 5 end of a word (final)
    {{6, 1}, {6, 1}, {7, 0}, {6, 1}, {5, 0}, {3, 0}},    // 6 in single quotes
    {{6, 1}, {6, 1}, {6, 1}, {6, 1}, {5, 0}, {6, 1}},    // 7 backslash in single quotes
    {{-1, -1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},  // 8 end of the string (final)
};

namespace {

int char_class(char c) {
    switch (c) {
        case ' ':
        case '\t':
            return 1;
        case '\\':
            return 2;
        case '"':
            return 3;
        case '\0':
            return 4;
        case '\'':
            return 5;
        default:
            return 0;
    }
}

bool is_final(int state) { return mtable[state][0][1] < 0; }

void free_words(char** words, int count) {
    for (int i = 0; i < count; ++i) std::free(words[i]);
    std::free(words);
}

}  // namespace

char* next_token(const char* word, const char** next) {
    std::string buffer;
    int state = 0;
    const char* p = word;
    char last = '\0';
    while (!is_final(state)) {
        last = *p;
        const std::int16_t* entry = mtable[state][char_class(last)];
        if (entry[1] == 1) buffer.push_back(last);
        state = entry[0];
        ++p;
    }
    *next = last == '\0' ? nullptr : p;
    return buffer.empty() ? nullptr : strdup(buffer.c_str());
}

void parse_command(const char* command, char*** argv, int* argc) {
    ListNode* words = nullptr;
    const char* rest = command;
    while (rest) {
        char* word = next_token(rest, &rest);
        if (!word) break;
        words = list_cons(word, words);
    }
    const int count = list_length(words);
    char** vector = static_cast<char**>(std::malloc(sizeof(char*) * (count > 0 ? count : 1)));
    if (!vector) {
        // Without a vector the words cannot be handed on: report no word.
        while (words) {
            std::free(words->head);
            list_remove_head(&words);
        }
        *argv = nullptr;
        *argc = 0;
        return;
    }
    for (int slot = count; slot > 0; --slot) {
        vector[slot - 1] = static_cast<char*>(words->head);
        list_remove_head(&words);
    }
    *argv = vector;
    *argc = count;
}

pid_t execCommand(const char* command) {
    char** words = nullptr;
    int count = 0;
    parse_command(command, &words, &count);
    if (count == 0) {
        free_words(words, count);
        return 0;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        char** args = static_cast<char**>(std::malloc(sizeof(char*) * (count + 1)));
        // _exit, not exit: the child must not run the parent's exit handlers
        // or flush stdio buffers it inherited.
        if (!args) _exit(10);
        for (int i = 0; i < count; ++i) args[i] = words[i];
        args[count] = nullptr;
        execvp(args[0], args);
        _exit(10);
    }
    free_words(words, count);
    return pid;
}
