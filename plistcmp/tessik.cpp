// The comparer's logic: command line, loading, the sorted missing-key walk
// and the three modes. Start at `run` at the bottom; `diff_keys` is the walk
// that every mode is built on.
#include "tessik.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <string_view>

namespace tessik {

namespace {

using plist::Compare;
using plist::Value;

enum class Mode { key_compare, key_merge, value_compare };

// Keys of one file matched against the other's: letter case does not count.
constexpr Compare nocase = Compare::ignore_case;

// The dictionary's keys in stored order, or none after the walk's failure
// line when they cannot be had.
Value key_array(const Value& dictionary, Streams& io) {
    Value keys;
    try {
        keys = dictionary.keys();
    } catch (const std::bad_alloc&) {
        keys = Value();
    }
    if (!keys.is_array()) io.error() << "Key extraction failed\n";
    return keys;
}

}  // namespace

std::ostream& Streams::error() {
    out.flush();
    return err;
}

int usage(Streams& io) {
    io.error() << "Usage: tessik [-keycompare|-keymerge|-valuecompare] files\n\n"
               << "You must specify exactly 2 files of properties\n"
               << "The first is the 'older' file and the second is\n"
               << "the 'newer' one (or the one you want to merge in)\n";
    return 1;
}

Value load_dictionary(const std::string& path, Streams& io) {
    plist::Parsed parsed = plist::read_file(path);
    if (!parsed) {
        std::ostream& err = io.error();
        const std::string why = parsed.error.message();
        if (!why.empty()) err << why << '\n';
        err << "Unable to load property list " << path << '\n';
        return Value();
    }
    if (!parsed.value.is_dictionary()) {
        io.error() << "Property list " << path << " is not a dictionary\n"
                   << "(support for other property lists may be added later\n";
        return Value();
    }
    return std::move(parsed.value);
}

void sort_key_array(Value& array) {
    try {
        std::vector<Value> elements;
        elements.reserve(array.size());
        for (std::size_t i = 0; i < array.size(); ++i) {
            Value element = array.at(i);
            if (!element.is_string()) return;
            elements.push_back(std::move(element));
        }
        // The order is decided on the texts with their letters folded to
        // lower case, so the six characters between 'Z' and 'a' ("[\]^_`")
        // sort before every letter. The folded texts stand side by side in
        // one buffer so that the sort does not chase one node per compare.
        struct SortKey {
            std::size_t offset;
            std::size_t length;
            std::size_t index;
        };
        std::string folded;
        std::vector<SortKey> order;
        order.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const std::string_view text = elements[i].text();
            order.push_back({folded.size(), text.size(), i});
            for (const char c : text) folded.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        const auto folded_text = [&](const SortKey& k) {
            return std::string_view(folded).substr(k.offset, k.length);
        };
        std::sort(order.begin(), order.end(), [&](const SortKey& a, const SortKey& b) {
            const int c = folded_text(a).compare(folded_text(b));
            if (c != 0) return c < 0;
            // Equal but for letter case: by their bytes, so that every run
            // gives the same report.
            return elements[a.index].text() < elements[b.index].text();
        });
        std::vector<Value> sorted;
        sorted.reserve(order.size());
        for (const SortKey& k : order) sorted.push_back(std::move(elements[k.index]));
        array = Value::array(std::move(sorted));
    } catch (const std::bad_alloc&) {
        // The walk goes on in stored order; only the report's order suffers.
    }
}

int diff_keys(Value& target, const Value& source, bool merge, Streams& io) {
    Value keys = key_array(source, io);
    if (!keys.is_array()) return -1;
    sort_key_array(keys);
    int count = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Value key = keys.at(i);
        // Looked up in the target as it is now: in a merge, a case variant of
        // a key added earlier in this walk counts as present.
        if (target.get(key, nocase)) continue;
        ++count;
        const Value value = source.get(key, nocase);
        io.out << "Different key " << key.text() << " (value " << plist::describe(value) << ")\n";
        if (merge) target.insert(key, value.deep_copy(), nocase);
    }
    return count;
}

int compare_keys(Value& first, Value& second, Streams& io) {
    io.out << "Comparing...\n";
    int r = diff_keys(first, second, false, io);
    if (r < 0) {
        io.error() << "Comparison failed!\n";
        return 0;
    }
    if (r > 0) return 0;
    io.out << "No difference? Comparing the other way...\n";
    r = diff_keys(second, first, false, io);
    if (r < 0) {
        io.error() << "Comparison failed!\n";
    } else if (r > 0) {
        io.out << "Found " << r << " changes the other way...check command line args\n";
    }
    return 0;
}

int merge_keys(Value& first, Value& second, Streams& io) {
    const int r = diff_keys(first, second, true, io);
    if (r <= 0) return 0;
    io.out << "Saving " << r << " changes in " << first.filename() << "...\n";
    std::string why;
    if (!plist::save(first, why)) {
        // Reported, unlike a silent status 0: the merge the user asked for
        // did not reach the file.
        io.error() << "Unable to save property list " << why << '\n';
        return 1;
    }
    return 0;
}

int compare_values(Value& first, Value& second, Streams& io) {
    // The failures of these two walks have written their line; the mode goes on.
    io.out << "Keys only in in " << first.filename() << ":-\n";
    diff_keys(second, first, false, io);
    io.out << "Keys only in in " << second.filename() << ":-\n";
    diff_keys(first, second, false, io);

    Value keys = key_array(first, io);
    if (!keys.is_array()) return 0;
    io.out << "Keys with different values\n";
    sort_key_array(keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Value key = keys.at(i);
        const Value older = first.get(key, nocase);
        const Value newer = second.get(key, nocase);
        if (older && newer && !plist::equal(older, newer, nocase)) {
            io.out << "Key " << key.text() << ": " << plist::describe(newer) << " => "
                   << plist::describe(older) << '\n';
        }
    }
    return 0;
}

int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    Streams io{out, err};
    if (argv.size() < 2) return usage(io);

    Mode mode = Mode::key_compare;
    std::size_t i = 1;
    // Options stand only before the paths; the last one counts. From the
    // first argument that does not begin with "-" on, everything is a path.
    for (; i < argv.size() && argv[i].starts_with('-'); ++i) {
        if (argv[i] == "-keycompare") {
            mode = Mode::key_compare;
        } else if (argv[i] == "-keymerge") {
            mode = Mode::key_merge;
        } else if (argv[i] == "-valuecompare") {
            mode = Mode::value_compare;
        } else {
            return usage(io);
        }
    }
    if (argv.size() - i != 2) return usage(io);

    // The second file is loaded even when the first failed, so that both get
    // their messages.
    Value first = load_dictionary(argv[i], io);
    Value second = load_dictionary(argv[i + 1], io);
    if (!first || !second) return 1;

    switch (mode) {
        case Mode::key_compare:
            return compare_keys(first, second, io);
        case Mode::key_merge:
            return merge_keys(first, second, io);
        case Mode::value_compare:
            return compare_values(first, second, io);
    }
    return 0;
}

}  // namespace tessik
