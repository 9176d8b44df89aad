// Benchmark of the property-list library against the python3-openstep-plist
// module, run side by side: parse and write throughput on a generated 10 MB
// dictionary of mixed settings content and a 10 KB settings file, and the
// memory a parsed tree takes against its file's size. Then a dictionary of
// 32,768 case variants of one 17-letter key against one of as many other
// keys of that length, files of the same size: reading each, and looking up
// every key under both comparisons (goal: the variants cost at most twice
// what the other keys do).
//
// Usage: proplist_bench [--python PATH] [--script PATH] [--keep DIR]
// (`--memory FILE COPIES`, `--speed FILE ROUNDS REPS` and `--lookups FILE
// ROUNDS` are the fresh processes it starts for its own figures.)
// The generated content is the same on every run (fixed seed). The Python
// side runs bench/proplist_bench.py on the same files; its figures come back
// on its standard output.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plist.h"

namespace {

// ---------------------------------------------------------------------------
// Deterministic content.

class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }

private:
    std::uint64_t s_;
};

const char* const kWords[] = {
    "Window", "Icon",   "Focus",   "Menu",    "Dock",    "Clip",    "Workspace", "Font",
    "Color",  "Size",   "Title",   "Border",  "Shadow",  "Mouse",   "Key",       "Sound",
    "Path",   "Cache",  "Auto",    "Raise",   "Delay",   "Speed",   "Style",     "Theme",
    "Bar",    "Frame",  "Double",  "Click",   "Action",  "Default", "Position",  "Placement",
    "Grid",   "Snap",   "Timer",   "Level",   "Opacity", "Margin",  "Padding",   "Scroll",
    "Edge",   "Resist", "Attract", "Balloon", "Hide",    "Show",    "Open",      "Close"};
const char* const kShortValues[] = {"YES",      "NO",     "Yes",    "No",     "0",      "1",
                                    "2",        "10",     "64",     "128",    "none",   "auto",
                                    "left",     "right",  "center", "top",    "bottom", "solid",
                                    "gradient", "manual", "smart",  "random", "0.5"};
const char* const kPhrases[] = {"Open the file in a new window",
                                "Show the clock in the dock",
                                "Raise windows when they get the focus",
                                "Keep the menu on top of other windows",
                                "Place new windows under the mouse pointer",
                                "Save the session when leaving",
                                "Ask before closing a window with changes",
                                "Use the theme of the workspace"};
const char* const kFolders[] = {"/usr/share/desk", "~/Library/Images", "/usr/local/share/pixmaps",
                                "~/Desk/Defaults", "/opt/tools/bin",   "/etc/desk/themes"};
const char* const kFiles[] = {"background.png", "clock.xpm", "menu",   "default.theme",
                              "cursor.tiff",    "sound.wav", "README", "style"};
const char* const kModifiers[] = {"Control", "Alt", "Shift", "Mod4", "Control+Alt"};

std::string key_name(Rng& r) {
    std::string k = r.pick(kWords);
    k += r.pick(kWords);
    if (r.chance(30)) k += r.pick(kWords);
    return k;
}

std::string medium_string(Rng& r) {
    switch (r.below(5)) {
        case 0:
            return r.pick(kPhrases);
        case 1:
            return std::string(r.pick(kFolders)) + "/" + r.pick(kFiles);
        case 2: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "#%06llx",
                          static_cast<unsigned long long>(r.below(1 << 24)));
            return buf;
        }
        case 3:
            return std::string(r.pick(kModifiers)) + "+" + static_cast<char>('a' + r.below(26));
        default: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s %zu x %zu", r.pick(kWords), 100 + r.below(1900),
                          100 + r.below(1100));
            return buf;
        }
    }
}

plist::Value settings_dict(Rng& r, int entries, int depth);

plist::Value settings_value(Rng& r, int depth) {
    std::size_t roll = r.below(100);
    if (roll < 35) return plist::Value::string(r.pick(kShortValues));
    if (roll < 60) return plist::Value::string(medium_string(r));
    if (roll < 75) {
        std::vector<plist::Value> items;
        std::size_t n = 1 + r.below(6);
        for (std::size_t i = 0; i < n; ++i) {
            items.push_back(
                plist::Value::string(r.chance(50) ? r.pick(kShortValues) : medium_string(r)));
        }
        return plist::Value::array(std::move(items));
    }
    if (roll < 82) {
        std::string bytes;
        std::size_t n = 4 + r.below(29);
        for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(r.below(256));
        return plist::Value::data(bytes);
    }
    if (depth >= 3) return plist::Value::string(medium_string(r));
    if (roll < 94) return settings_dict(r, 2 + static_cast<int>(r.below(8)), depth + 1);
    std::vector<plist::Value> items;  // a list of rules
    std::size_t n = 1 + r.below(4);
    for (std::size_t i = 0; i < n; ++i) {
        items.push_back(settings_dict(r, 1 + static_cast<int>(r.below(4)), depth + 1));
    }
    return plist::Value::array(std::move(items));
}

plist::Value settings_dict(Rng& r, int entries, int depth) {
    plist::Value d = plist::Value::dictionary();
    for (int i = 0; i < entries; ++i) d.insert(key_name(r), settings_value(r, depth));
    return d;
}

// A dictionary of application domains, each a dictionary of settings, until
// its file form reaches `bytes`.
std::string big_file(std::size_t bytes) {
    Rng r(20240601);
    plist::Value top = plist::Value::dictionary();
    std::size_t estimate = 0;
    for (int n = 0; estimate < bytes; ++n) {
        plist::Value domain = settings_dict(r, 10 + static_cast<int>(r.below(50)), 1);
        std::string name = "org.desk." + key_name(r) + std::to_string(n);
        std::string piece = plist::file_text(domain);
        std::size_t lines = static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
        estimate += piece.size() + lines * 4 + name.size() + 8;
        top.insert(name, domain);
    }
    return plist::file_text(top);
}

std::string settings_file() {
    Rng r(7);
    plist::Value d = plist::Value::dictionary();
    while (plist::file_text(d).size() < 10 * 1024) d.insert(key_name(r), settings_value(r, 1));
    return plist::file_text(d);
}

// A dictionary of `n` keys of 17 letters: case variants of one key (`variants`),
// or keys that differ in their letters. Both files have the same size.
std::string keys_file(std::size_t n, bool variants) {
    std::string text = "{\n";
    for (std::size_t i = 0; i < n; ++i) {
        std::string key = "abcdefghijklmnopq";
        if (variants) {
            for (std::size_t at = 0; at < key.size(); ++at) {
                if ((i >> at) & 1) key[at] = static_cast<char>(key[at] - 'a' + 'A');
            }
        } else {
            // The number in base 26 in the last letters of the key.
            std::size_t rest = i;
            for (std::size_t at = key.size(); at-- > 0 && (rest > 0 || at + 4 >= key.size());
                 rest /= 26) {
                key[at] = static_cast<char>('a' + rest % 26);
            }
        }
        char value[32];
        std::snprintf(value, sizeof value, "v%06zu", i);
        text += "    " + key + " = " + value + ";\n";
    }
    return text + "}\n";
}

// ---------------------------------------------------------------------------
// Measuring.

using Clock = std::chrono::steady_clock;

// Best seconds per run over `rounds` rounds of `reps` runs each.
template <class F>
double best_seconds(int rounds, int reps, F&& f) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        for (int j = 0; j < reps; ++j) f();
        double s = std::chrono::duration<double>(Clock::now() - t0).count() / reps;
        best = std::min(best, s);
    }
    return best;
}

// Resident memory of this process: what the trees take in fact, whether it
// came from malloc or from the library's own mappings of large blocks.
std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

struct Figures {
    double parse_mbs = 0;
    double write_mbs = 0;
};

// Tree memory per file byte: `copies` trees of the text kept alive at once,
// so that the pool's chunk size does not decide the figure of a small file.
double tree_memory_ratio(const std::string& text, int copies) {
    std::vector<plist::Value> trees;
    trees.reserve(static_cast<std::size_t>(copies));
    std::size_t before = resident_bytes();
    for (int i = 0; i < copies; ++i) trees.push_back(plist::read_text(text).value);
    std::size_t after = resident_bytes();
    return static_cast<double>(after - before) / copies / static_cast<double>(text.size());
}

Figures measure_ours(const std::string& text, int rounds, int reps) {
    const double mb = static_cast<double>(text.size()) / 1e6;
    Figures f;
    plist::Value tree = plist::read_text(text).value;
    if (!tree) {
        std::fprintf(stderr, "generated text does not read: %s\n",
                     plist::read_text(text).error.message().c_str());
        std::exit(1);
    }
    f.parse_mbs = mb / best_seconds(rounds, reps, [&] {
                      plist::Parsed p = plist::read_text(text);
                      if (!p) std::abort();
                  });
    std::size_t written = 0;
    f.write_mbs = mb / best_seconds(rounds, reps, [&] { written = plist::file_text(tree).size(); });
    if (written != text.size()) std::fprintf(stderr, "warning: written size differs\n");
    return f;
}

// Seconds to read the file, and per lookup of every key exactly and of every
// key in upper case under ignore_case; best of `rounds`.
struct LookupFigures {
    double parse = 0;
    double exact = 0;
    double folded = 0;
};

LookupFigures measure_lookups(const std::string& text, int rounds) {
    LookupFigures f;
    f.parse = best_seconds(rounds, 1, [&] {
        if (!plist::read_text(text)) std::abort();
    });
    const plist::Value tree = plist::read_text(text).value;
    std::vector<std::string> keys, upper;
    for (const auto& entry : tree.entries()) {
        keys.emplace_back(entry.key.text());
        std::string u(entry.key.text());
        for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        upper.push_back(u);
    }
    std::size_t found = 0;
    const double n = static_cast<double>(keys.size());
    f.exact = best_seconds(rounds, 1,
                           [&] {
                               for (const std::string& k : keys) found += tree.get(k) ? 1 : 0;
                           }) /
              n;
    f.folded = best_seconds(rounds, 1,
                            [&] {
                                for (const std::string& k : upper) {
                                    found += tree.get(k, plist::Compare::ignore_case) ? 1 : 0;
                                }
                            }) /
               n;
    if (found != 2 * keys.size() * static_cast<std::size_t>(rounds)) {
        std::fprintf(stderr, "warning: a lookup found nothing\n");
    }
    return f;
}

Figures parse_figures(const std::string& out) {
    Figures f;
    std::istringstream in(out);
    std::string word;
    while (in >> word) {
        if (word == "parse") in >> f.parse_mbs;
        if (word == "write") in >> f.write_mbs;
    }
    return f;
}

void keep_best(Figures& best, const Figures& f) {
    best.parse_mbs = std::max(best.parse_mbs, f.parse_mbs);
    best.write_mbs = std::max(best.write_mbs, f.write_mbs);
}

bool measure_python(const std::string& python, const std::string& script, const std::string& path,
                    int rounds, int reps, Figures& f) {
    std::string cmd = python + " " + script + " " + path + " " + std::to_string(rounds) + " " +
                      std::to_string(reps);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return false;
    char line[256];
    std::string out;
    while (std::fgets(line, sizeof line, pipe.get())) out += line;
    f = parse_figures(out);
    return f.parse_mbs > 0 && f.write_mbs > 0;
}

// One file's figures over all turns: each side's best, and the ratio of
// every turn, whose median shows how much the best figures owe to luck.
struct Record {
    Figures ours, theirs;
    std::vector<double> parse_ratios, write_ratios;

    void add(const Figures& o, const Figures& t) {
        keep_best(ours, o);
        keep_best(theirs, t);
        parse_ratios.push_back(o.parse_mbs / t.parse_mbs);
        write_ratios.push_back(o.write_mbs / t.write_mbs);
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(const char* name, std::size_t size, const Record& r, double memory_ratio) {
    std::printf("%s (%zu bytes)\n", name, size);
    // Each turn measures both sides back to back, in about the same state of
    // the machine, so the median of the turns' ratios is the figure to judge;
    // the best figures of either side may come from different moments.
    std::printf(
        "  parse: ours %8.1f MB/s   python %7.1f MB/s   (best of each: %.1fx)   "
        "ratio, median of turns %5.1fx (goal >= 4x)\n",
        r.ours.parse_mbs, r.theirs.parse_mbs, r.ours.parse_mbs / r.theirs.parse_mbs,
        median(r.parse_ratios));
    std::printf(
        "  write: ours %8.1f MB/s   python %7.1f MB/s   (best of each: %.1fx)   "
        "ratio, median of turns %5.1fx (goal >= 5x)\n",
        r.ours.write_mbs, r.theirs.write_mbs, r.ours.write_mbs / r.theirs.write_mbs,
        median(r.write_ratios));
    std::printf("  tree memory: %.2f x file size (goal <= 3x)\n", memory_ratio);
}

}  // namespace

std::string read_whole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Output of this program run again with `args`: each measurement runs in a
// fresh process, as each Python one does, so that no earlier tree has left
// blocks in the pool (the memory figure would shrink, and a small file's
// reads would draw on the scattered blocks of a large one).
std::string run_self(const std::string& args) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = '\0';
    std::string cmd = std::string(self) + " " + args;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--memory") {
        std::printf("%f\n", tree_memory_ratio(read_whole(argv[2]), std::atoi(argv[3])));
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--lookups") {
        LookupFigures f = measure_lookups(read_whole(argv[2]), std::atoi(argv[3]));
        std::printf("parse %.9f\nexact %.12f\nfolded %.12f\n", f.parse, f.exact, f.folded);
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--speed") {
        Figures f = measure_ours(read_whole(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
        std::printf("parse %f\nwrite %f\n", f.parse_mbs, f.write_mbs);
        return 0;
    }
    std::string python = "/usr/bin/python3";
    std::string script = PROPLIST_BENCH_SCRIPT;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--python")
            python = argv[i + 1];
        else if (opt == "--script")
            script = argv[i + 1];
        else if (opt == "--keep")
            keep = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: %s [--python PATH] [--script PATH] [--keep DIR]\n",
                         argv[0]);
            return 2;
        }
    }

    std::string big = big_file(10 * 1000 * 1000);
    std::string small = settings_file();

    std::string dir = keep;
    if (dir.empty()) {
        char tmpl[] = "/tmp/proplist_bench.XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = tmpl;
    }
    std::string big_path = dir + "/big.plist";
    std::string small_path = dir + "/settings.plist";
    std::ofstream(big_path, std::ios::binary) << big;
    std::ofstream(small_path, std::ios::binary) << small;
    constexpr std::size_t kKeys = 32768;
    const std::string variants_path = dir + "/case-variants.plist";
    const std::string others_path = dir + "/other-keys.plist";
    std::ofstream(variants_path, std::ios::binary) << keys_file(kKeys, true);
    std::ofstream(others_path, std::ios::binary) << keys_file(kKeys, false);

    double big_memory = std::atof(run_self("--memory " + big_path + " 1").c_str());
    double small_memory = std::atof(run_self("--memory " + small_path + " 200").c_str());
    // The two sides take turns, seven times, each measuring a file right
    // after the other, and each keeps its best figures: on a shared machine
    // the load changes from second to second, and a side measured only once
    // could be caught at a busy moment.
    Record big_record, small_record;
    bool ok = true;
    for (int turn = 0; turn < 7 && ok; ++turn) {
        Figures ours_small = parse_figures(run_self("--speed " + small_path + " 10 500"));
        Figures py_small;
        ok = measure_python(python, script, small_path, 10, 100, py_small);
        Figures ours_big = parse_figures(run_self("--speed " + big_path + " 5 1"));
        Figures py_big;
        ok = ok && measure_python(python, script, big_path, 5, 1, py_big);
        small_record.add(ours_small, py_small);
        big_record.add(ours_big, py_big);
    }
    // Case variants against other keys, in turns as above.
    std::vector<double> parse_ratios, exact_ratios, folded_ratios;
    LookupFigures variants_best{1e30, 1e30, 1e30}, others_best{1e30, 1e30, 1e30};
    const auto lookups = [&](const std::string& path, LookupFigures& best) {
        LookupFigures f;
        std::istringstream in(run_self("--lookups " + path + " 5"));
        std::string word;
        while (in >> word) {
            if (word == "parse") in >> f.parse;
            if (word == "exact") in >> f.exact;
            if (word == "folded") in >> f.folded;
        }
        best.parse = std::min(best.parse, f.parse);
        best.exact = std::min(best.exact, f.exact);
        best.folded = std::min(best.folded, f.folded);
        return f;
    };
    for (int turn = 0; turn < 7 && ok; ++turn) {
        const LookupFigures v = lookups(variants_path, variants_best);
        const LookupFigures o = lookups(others_path, others_best);
        ok = v.parse > 0 && o.parse > 0;
        parse_ratios.push_back(v.parse / o.parse);
        exact_ratios.push_back(v.exact / o.exact);
        folded_ratios.push_back(v.folded / o.folded);
    }
    if (keep.empty()) {
        for (const std::string& path : {big_path, small_path, variants_path, others_path}) {
            unlink(path.c_str());
        }
        rmdir(dir.c_str());
    }
    if (!ok) {
        std::fprintf(stderr, "the Python side failed (%s %s)\n", python.c_str(), script.c_str());
        return 1;
    }
    report("10 MB dictionary", big.size(), big_record, big_memory);
    report("10 KB settings file", small.size(), small_record, small_memory);
    std::printf("%zu case variants of one 17-letter key against as many other keys\n", kKeys);
    const auto line = [](const char* what, double variants, double others, double unit,
                         const char* unit_name, const std::vector<double>& ratios) {
        const double m = median(ratios);
        std::printf(
            "  %-22s variants %8.2f %s   other keys %8.2f %s   ratio, median of turns "
            "%5.2fx (goal <= 2x)%s\n",
            what, variants * unit, unit_name, others * unit, unit_name, m,
            m <= 2 ? "" : "  MISSED");
    };
    line("read:", variants_best.parse, others_best.parse, 1e3, "ms", parse_ratios);
    line("exact lookup:", variants_best.exact, others_best.exact, 1e9, "ns", exact_ratios);
    line("ignore_case lookup:", variants_best.folded, others_best.folded, 1e9, "ns", folded_ratios);
    return 0;
}
