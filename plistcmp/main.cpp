// Entry point of `tessik`: hands the command line and the standard streams to
// the comparer's core (tessik.h), where everything else happens.
#include <iostream>
#include <string>
#include <vector>

#include "tessik.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);
    const int status = tessik::run(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
