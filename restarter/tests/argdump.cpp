// Test helper: writes the arguments it was started with (argv[1] on) to
// standard output as one record "<count>:" then "<length>:<bytes>" per
// argument, in a single write, so that records of helpers running at the
// same time never mix. Tests run generated scripts through /bin/sh with it.
#include <unistd.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string record = std::to_string(argc - 1) + ":";
    for (int i = 1; i < argc; ++i) {
        record += std::to_string(std::strlen(argv[i])) + ":";
        record += argv[i];
    }
    return write(1, record.data(), record.size()) == static_cast<ssize_t>(record.size()) ? 0 : 1;
}
