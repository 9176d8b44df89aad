// Speed of `tessik`: writes two dictionaries of n keys (some keys only in
// one, some differing in letter case, some in value, in shuffled order), times
// each mode of the program, and at 100,000 keys times the same work done by a
// short script on python3-openstep-plist in the same run. Goals: at least 10
// times faster than the script, and time growing no faster than n log n from
// 10,000 to 1,000,000 keys. Exits with status 1 when a goal is missed. The
// two sides take turns run by run; the goal is judged on the median of the
// runs' ratios, and the growth on tessik's best times.
//
// "(parse both)" is the library alone reading the two files, in process.
//
// Usage: tessik_bench [--quick]   (--quick stops at 100,000 keys)
// Run it from an optimised build (-DCMAKE_BUILD_TYPE=Release).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "plist.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* modes[] = {"-keycompare", "-keymerge", "-valuecompare"};
constexpr int repeats = 11;  // the machines are shared: a median of many turns

// One value of the generated files; the kind varies with the key's number.
std::string value_text(std::size_t i, bool changed) {
    const std::size_t v = changed ? i + 1 : i;
    switch (i % 4) {
        case 0:
            return "value" + std::to_string(v);
        case 1:
            return "(a, \"b c\", " + std::to_string(v) + ")";
        case 2:
            return "{x = " + std::to_string(v) + "; y = z;}";
        default:
            return "<0a0b0c" + std::to_string(v % 10) + "f>";
    }
}

// Key i of both files: 10 % only in the older file, 10 % only in the newer,
// 10 % in other letter case in the newer, 10 % with a changed value there.
void write_pair(std::size_t n, const fs::path& older, const fs::path& newer) {
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::mt19937 random(12345);
    std::shuffle(order.begin(), order.end(), random);
    std::string a = "{\n";
    std::string b = "{\n";
    char key[32];
    for (std::size_t i : order) {
        std::snprintf(key, sizeof key, "Setting%07zu", i);
        const std::size_t kind = i % 10;
        if (kind != 1) a += std::string("    ") + key + " = " + value_text(i, false) + ";\n";
        if (kind == 0) continue;
        if (kind == 2) std::snprintf(key, sizeof key, "SETTING%07zu", i);
        b += std::string("    ") + key + " = " + value_text(i, kind == 3) + ";\n";
    }
    a += "}\n";
    b += "}\n";
    std::ofstream(older, std::ios::binary) << a;
    std::ofstream(newer, std::ios::binary) << b;
}

// Runs a program with standard output to /dev/null; seconds of wall time.
double time_run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed\n", argv[0], argv[1]);
        std::exit(2);
    }
    return std::chrono::duration<double>(end - start).count();
}

// One run of a mode; a merge gets a fresh older file each time. Written
// data is flushed before the clock starts, so that no run pays for the
// writes of the one before (the script's merge, the fresh copy).
double run_mode(const std::vector<std::string>& command, const std::string& mode,
                const fs::path& dir) {
    fs::copy_file(dir / "older.orig", dir / "older", fs::copy_options::overwrite_existing);
    sync();
    std::vector<std::string> args = command;
    args.push_back(mode);
    args.push_back((dir / "older").string());
    args.push_back((dir / "newer").string());
    return time_run(args);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times of one mode over a few rounds: tessik's best, and, when the script
// runs too, its best and the median of the rounds' ratios. In each round the
// two run back to back, in about the same state of a shared machine.
struct Timing {
    double best = 1e9;
    double script_best = 1e9;
    double ratio = 0;  // median of script time / tessik time
};

Timing time_mode(const std::vector<std::string>& tessik, const std::vector<std::string>* script,
                 const std::string& mode, const fs::path& dir) {
    Timing t;
    std::vector<double> ratios;
    for (int r = 0; r < repeats; ++r) {
        const double ours = run_mode(tessik, mode, dir);
        t.best = std::min(t.best, ours);
        if (script) {
            const double theirs = run_mode(*script, mode, dir);
            t.script_best = std::min(t.script_best, theirs);
            ratios.push_back(theirs / ours);
        }
    }
    if (script) t.ratio = median(ratios);
    return t;
}

// Best time of the library alone reading both files, in this process: the
// part of every mode that tessik cannot make faster.
double best_parse_time(const fs::path& dir) {
    double best = 1e9;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const plist::Parsed a = plist::read_file((dir / "older.orig").string());
        const plist::Parsed b = plist::read_file((dir / "newer").string());
        const auto end = std::chrono::steady_clock::now();
        if (!a || !b) {
            std::fprintf(stderr, "cannot read the generated files\n");
            std::exit(2);
        }
        best = std::min(best, std::chrono::duration<double>(end - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    char pattern[] = "/tmp/tessik-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 2;
    const fs::path dir = pattern;
    const std::vector<std::string> tessik = {TESSIK_BINARY};
    const std::vector<std::string> python = {"/usr/bin/python3", TESSIK_COMPARE_PY};

    std::vector<std::size_t> sizes = {10000, 100000};
    if (!quick) sizes.push_back(1000000);
    std::vector<std::vector<double>> times;  // [size][mode]
    bool ok = true;
    std::printf("%10s %-14s %10s %10s %8s\n", "keys", "mode", "tessik s", "python s", "ratio");
    std::printf("%10s %-14s %10s %10s %8s\n", "", "", "(best)", "(best)", "(median)");
    for (std::size_t n : sizes) {
        write_pair(n, dir / "older.orig", dir / "newer");
        std::printf("%10zu %-14s %10.4f\n", n, "(parse both)", best_parse_time(dir));
        times.emplace_back();
        for (const char* mode : modes) {
            const Timing t = time_mode(tessik, n == 100000 ? &python : nullptr, mode, dir);
            times.back().push_back(t.best);
            if (n == 100000) {
                const bool fast = t.ratio >= 10;
                ok = ok && fast;
                std::printf("%10zu %-14s %10.4f %10.4f %7.1fx %s\n", n, mode, t.best, t.script_best,
                            t.ratio, fast ? "ok" : "TOO SLOW (goal 10x)");
            } else {
                std::printf("%10zu %-14s %10.4f\n", n, mode, t.best);
            }
        }
    }
    // Time per (n log n), relative to the smallest size: must not grow.
    const double base = sizes.front() * std::log2(static_cast<double>(sizes.front()));
    for (std::size_t s = 1; s < sizes.size(); ++s) {
        const double scale = sizes[s] * std::log2(static_cast<double>(sizes[s])) / base;
        for (std::size_t m = 0; m < 3; ++m) {
            const double growth = times[s][m] / times[0][m];
            const bool fine = growth <= scale;
            ok = ok && fine;
            std::printf("%s %zu -> %zu keys: time x%.1f, n log n x%.1f %s\n", modes[m],
                        sizes.front(), sizes[s], growth, scale, fine ? "ok" : "GROWS TOO FAST");
        }
    }
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
