// Reading back what the argdump helper wrote (see argdump.cpp): the
// argument lists of every helper run, in the order they were written.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace argdump {

inline bool read_number(const std::string& text, size_t& at, size_t& value) {
    size_t colon = text.find(':', at);
    if (colon == std::string::npos || colon == at) return false;
    value = std::strtoul(text.substr(at, colon - at).c_str(), nullptr, 10);
    at = colon + 1;
    return true;
}

// The argument lists in `output`; a record that does not parse ends the list
// with one marker entry {"<garbled>"}.
inline std::vector<std::vector<std::string>> parse(const std::string& output) {
    std::vector<std::vector<std::string>> runs;
    size_t at = 0;
    while (at < output.size()) {
        size_t count = 0;
        if (!read_number(output, at, count)) return runs.push_back({"<garbled>"}), runs;
        std::vector<std::string> args;
        for (size_t i = 0; i < count; ++i) {
            size_t length = 0;
            if (!read_number(output, at, length) || at + length > output.size())
                return runs.push_back({"<garbled>"}), runs;
            args.push_back(output.substr(at, length));
            at += length;
        }
        runs.push_back(std::move(args));
    }
    return runs;
}

}  // namespace argdump
