// The comparer's logic: command line, loading, the sorted key tables, the
// missing-key walk and the three modes. Start at `run` at the bottom;
// `diff_keys` is the walk that every mode is built on.
//
// Every key list comes out in case-insensitive order, so each mode first puts
// the keys of both dictionaries into that order (`KeyTable`) and then walks
// the two sorted lists side by side: a key of one file is in the other when
// the other's list holds the same folded text. This gives the same answers as
// a case-insensitive lookup of every key, without touching the dictionaries'
// scattered nodes once per key.
#include "tessik.h"


#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform.h"
#include "plist.h"

namespace tessik {

namespace {

using plist::Compare;
using plist::Value;

enum class Mode { key_compare, key_merge, value_compare };

// Keys of one file matched against the other's: letter case does not count.
constexpr Compare nocase = Compare::ignore_case;

// The two output streams; `error()` flushes `out` first so the streams keep
// their order when they share one destination (a terminal, "2>&1").
struct Streams {
    std::ostream& out;
    std::ostream& err;
    std::string line;  // the report line being put together

    std::ostream& error() {
        out.flush();
        return err;
    }
    // Writes one report line to `out`, put together first so that the many
    // lines of a large report cost one stream call each.
    void report(std::initializer_list<std::string_view> parts) {
        line.clear();
        for (const std::string_view part : parts) line += part;
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
};

// The first eight bytes of `text` from `at` on, letters folded to lower case,
// as a big-endian word padded with zeros: words compare as the folded bytes
// would.
std::uint64_t folded_word(std::string_view text, std::size_t at) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t w = 0;
    if (n >= at + 8) {
        std::memcpy(&w, p + at, 8);
    } else if (n > at && n >= 8) {
        // The last eight bytes, shifted so that those before `at` drop out.
        std::memcpy(&w, p + n - 8, 8);
        w >>= 8 * (8 - (n - at));
    } else if (n > at && n >= 4) {  // here at is 0: two halves that may overlap
        std::uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        w = low | (std::uint64_t{high} << (8 * (n - 4)));
    } else {
        for (std::size_t i = at; i < n; ++i) {
            w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * (i - at));
        }
    }
    // Sets bit 5 of every byte that holds 'A' to 'Z'.
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    const std::uint64_t low7 = w & (0x7f * ones);
    const std::uint64_t from_a = low7 + (0x80 - 'A') * ones;
    const std::uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ones;
    const std::uint64_t upper = from_a & ~past_z & ~w & (0x80 * ones);
    return __builtin_bswap64(w | (upper >> 2));
}

// A dictionary's keys in case-insensitive ascending order, each with the
// value that a case-insensitive lookup of it finds: that of the first entry,
// in stored order, whose key matches.
class KeyTable {
public:
    class SortRoom;

    // Throws std::bad_alloc when there is no memory for the table. `room`
    // lends the sort its working space.
    KeyTable(const Value& dictionary, SortRoom& room) {
        entries_.reserve(dictionary.size());
        order_.reserve(dictionary.size());
        platform::populate_pages(entries_.data(), entries_.capacity() * sizeof(Value::Entry));
        platform::populate_pages(order_.data(), order_.capacity() * sizeof(Slot));
        dictionary.for_each_entry([&](const Value& key, const Value& value) {
            const std::string_view text = key.text();
            const auto at = static_cast<std::uint32_t>(entries_.size());
            const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 17));
            order_.push_back({folded_word(text, 0), folded_word(text, 8), at, length});
            entries_.push_back({key, value});
        });
        const auto before = [&](const Slot& a, const Slot& b) {
            const int c = compare(a, *this, b);
            if (c != 0) return c < 0;
            // Equal but for letter case: by their bytes, so that every run
            // gives the same report.
            return text(a) < text(b);
        };
        if (order_.size() < kRadixFrom) {
            std::sort(order_.begin(), order_.end(), before);
        } else {
            // A large table is put in order of the first 16 folded bytes and
            // the length first; the runs this leaves tied (longer keys that
            // share those bytes, and case variants) then get the full order.
            radix_sort(order_, room);
            for (std::size_t i = 0, end = 0; i < order_.size(); i = end) {
                for (end = i + 1; end < order_.size() && same_prefix(order_[i], order_[end]);
                     ++end) {
                }
                if (end - i > 1) std::sort(order_.begin() + i, order_.begin() + end, before);
            }
        }
        // Keys equal ignoring case now stand together; each of them finds
        // the value of the one that comes first in the file. Most tables
        // have no such keys and need no list of what each finds.
        for (std::size_t i = 0, end = 0; i < order_.size(); i = end) {
            std::uint32_t first = order_[i].entry;
            for (end = i + 1; end < order_.size() && compare(order_[end], *this, order_[i]) == 0;
                 ++end) {
                first = std::min(first, order_[end].entry);
            }
            if (end - i == 1) continue;
            if (found_.empty()) {
                found_.reserve(order_.size());
                for (const Slot& s : order_) found_.push_back(s.entry);
            }
            for (std::size_t j = i; j < end; ++j) found_[j] = first;
        }
    }

    std::size_t size() const { return order_.size(); }
    // The i-th key in sorted order and the value it finds.
    const Value& key(std::size_t i) const { return entries_[order_[i].entry].key; }
    const Value& value(std::size_t i) const {
        return entries_[found_.empty() ? order_[i].entry : found_[i]].value;
    }
    // The position in stored order of the i-th key.
    std::size_t entry(std::size_t i) const { return order_[i].entry; }
    // Whether the i-th keys of this table and `other` are one key.
    bool same(std::size_t i, const KeyTable& other, std::size_t j) const {
        return compare(order_[i], other, other.order_[j]) == 0;
    }

    // The first position at or after `from` whose key does not sort before
    // the j-th key of `other`.
    std::size_t seek(std::size_t from, const KeyTable& other, std::size_t j) const {
        while (from < size() && compare(order_[from], other, other.order_[j]) < 0) ++from;
        return from;
    }

private:
    struct Slot {
        // The first 16 bytes of the folded key (`folded_word`), so that most
        // compares need not reach the key itself.
        std::uint64_t head;
        std::uint64_t tail;
        std::uint32_t entry;   // its entry in stored order
        std::uint32_t length;  // of the key, or 17 for any longer one
    };
    // Tables filled at once, whose fresh pages cost less as large blocks.
    using Slots = std::vector<Slot, platform::LargeAllocator<Slot>>;
    using Entries = std::vector<Value::Entry, platform::LargeAllocator<Value::Entry>>;

public:
    // The working space of the radix sort, shared by the tables of a run so
    // that the second one needs no fresh memory.
    // Its slots are only written before they are read, so none is cleared.
    class SortRoom {
    public:
        SortRoom() = default;
        SortRoom(const SortRoom&) = delete;
        SortRoom& operator=(const SortRoom&) = delete;
        ~SortRoom() { platform::large_free(slots_, size_ * sizeof(Slot)); }

        // Throws std::bad_alloc.
        Slot* get(std::size_t n) {
            if (n > size_) {
                platform::large_free(slots_, size_ * sizeof(Slot));
                slots_ = nullptr;
                size_ = 0;
                slots_ = static_cast<Slot*>(platform::large_alloc(n * sizeof(Slot)));
                size_ = n;
                platform::populate_pages(slots_, n * sizeof(Slot));
            }
            return slots_;
        }

    private:
        Slot* slots_ = nullptr;
        std::size_t size_ = 0;
    };

private:
    std::string_view text(const Slot& s) const { return entries_[s.entry].key.text(); }

    static constexpr std::size_t kRadixFrom = 1024;

    static bool same_prefix(const Slot& a, const Slot& b) {
        return a.head == b.head && a.tail == b.tail && a.length == b.length;
    }

    // Stable sort by head, tail and length, least significant byte first,
    // over the bytes in which the slots differ at all: keys often share a
    // long common beginning. It makes no comparisons to mispredict.
    // Throws std::bad_alloc.
    static void radix_sort(Slots& slots, SortRoom& room) {
        const std::size_t n = slots.size();
        std::uint64_t head_varies = 0;
        std::uint64_t tail_varies = 0;
        std::uint32_t length_varies = 0;
        for (const Slot& s : slots) {
            head_varies |= s.head ^ slots[0].head;
            tail_varies |= s.tail ^ slots[0].tail;
            length_varies |= s.length ^ slots[0].length;
        }
        Slot* from = slots.data();
        Slot* to = room.get(n);
        const auto pass = [&](auto digit) {
            std::size_t start[256] = {};
            for (std::size_t i = 0; i < n; ++i) ++start[digit(from[i])];
            std::size_t at = 0;
            for (std::size_t& c : start) {
                const std::size_t count = c;
                c = at;
                at += count;
            }
            for (std::size_t i = 0; i < n; ++i) to[start[digit(from[i])]++] = from[i];
            std::swap(from, to);
        };
        if (length_varies) pass([](const Slot& s) { return s.length; });  // at most 17
        for (int byte = 0; byte < 8; ++byte) {
            if ((tail_varies >> (8 * byte)) & 0xff) {
                pass([byte](const Slot& s) { return (s.tail >> (8 * byte)) & 0xff; });
            }
        }
        for (int byte = 0; byte < 8; ++byte) {
            if ((head_varies >> (8 * byte)) & 0xff) {
                pass([byte](const Slot& s) { return (s.head >> (8 * byte)) & 0xff; });
            }
        }
        if (from != slots.data()) std::copy(from, from + n, slots.data());
    }

    // Negative, zero or positive as the folded key of `a` sorts before, with
    // or after that of `b` in the table `other`. The order is decided on the
    // texts with their letters folded to lower case, so the six characters
    // between 'Z' and 'a' ("[\]^_`") sort before every letter.
    int compare(const Slot& a, const KeyTable& other, const Slot& b) const {
        if (a.head != b.head) return a.head < b.head ? -1 : 1;
        if (a.tail != b.tail) return a.tail < b.tail ? -1 : 1;
        // The first 16 folded bytes agree, zero padding included: a key of
        // at most 16 bytes is then a prefix of the other.
        if (a.length <= 16 || b.length <= 16) {
            return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
        }
        const std::string_view x = text(a);
        const std::string_view y = other.text(b);
        std::size_t at = 16;
        const std::size_t shorter = std::min(x.size(), y.size());
        for (; at < shorter; at += 8) {
            const std::uint64_t u = folded_word(x, at);
            const std::uint64_t v = folded_word(y, at);
            if (u != v) return u < v ? -1 : 1;
        }
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }

    Entries entries_;
    Slots order_;
    std::vector<std::uint32_t> found_;  // by sorted position; empty: each finds its own
};

// The key table of a dictionary, or none when there is no memory for it: then
// the walks that need it fail with "Key extraction failed".
std::optional<KeyTable> key_table(const Value& dictionary, KeyTable::SortRoom& room) {
    try {
        return KeyTable(dictionary, room);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

int usage(Streams& io) {
    io.error() << "Usage: tessik [-keycompare|-keymerge|-valuecompare] files\n\n"
               << "You must specify exactly 2 files of properties\n"
               << "The first is the 'older' file and the second is\n"
               << "the 'newer' one (or the one you want to merge in)\n";
    return 1;
}

// The file's tree when it could be read and holds a dictionary; otherwise
// none, after the reader's line and the comparer's own.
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

// Writes "Different key %s (value %s)\n", in sorted order, for every key of
// the source that the target lacks, with the source's value; with `merge`
// adds a deep copy of that value under the key at the end of `target`.
// Returns the number of such keys, or -1 when a key table is missing.
int diff_keys(Value& target, const std::optional<KeyTable>& target_keys,
              const std::optional<KeyTable>& source_keys, bool merge, Streams& io) {
    if (!target_keys || !source_keys) {
        io.error() << "Key extraction failed\n";
        return -1;
    }
    const KeyTable& source = *source_keys;
    int count = 0;
    std::size_t at = 0;
    std::size_t last_added = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        at = target_keys->seek(at, source, i);
        if (at < target_keys->size() && target_keys->same(at, source, i)) continue;
        // In a merge the target holds by now the keys added earlier in this
        // walk; a case variant of one of them stands right before this key.
        if (merge && count > 0 && source.same(last_added, source, i)) continue;
        ++count;
        const Value& value = source.value(i);
        io.report(
            {"Different key ", source.key(i).text(), " (value ", plist::describe(value), ")\n"});
        if (merge) {
            target.insert(source.key(i), value.deep_copy(), nocase);
            last_added = i;
        }
    }
    return count;
}

// What one run loaded and built. It stays until the process ends (or the
// next run): releasing two large trees and their key tables node by node
// costs about as much as reading them, and the system takes the memory back
// at exit anyway.
struct Loaded {
    Value first;
    Value second;
    std::optional<KeyTable> first_keys;
    std::optional<KeyTable> second_keys;

    // Builds both key tables; a table that finds no memory stays none.
    void make_key_tables() {
        KeyTable::SortRoom room;
        try {
            room.get(std::max(first.size(), second.size()));  // at once for the larger
        } catch (const std::bad_alloc&) {
            // Each table then tries on its own.
        }
        first_keys = key_table(first, room);
        second_keys = key_table(second, room);
    }
};

Loaded& loaded() {
    static Loaded* kept = new Loaded;  // never destroyed, and reachable to the end
    return *kept;
}

void compare_keys(Loaded& state, Streams& io) {
    state.make_key_tables();
    Value& first = state.first;
    Value& second = state.second;
    const auto& first_keys = state.first_keys;
    const auto& second_keys = state.second_keys;
    io.out << "Comparing...\n";
    int r = diff_keys(first, first_keys, second_keys, false, io);
    if (r < 0) {
        io.error() << "Comparison failed!\n";
        return;
    }
    if (r > 0) return;
    io.out << "No difference? Comparing the other way...\n";
    r = diff_keys(second, second_keys, first_keys, false, io);
    if (r < 0) {
        io.error() << "Comparison failed!\n";
    } else if (r > 0) {
        io.out << "Found " << r << " changes the other way...check command line args\n";
    }
}

// Returns 1 when the merged file could not be saved, else 0.
int merge_keys(Loaded& state, Streams& io) {
    state.make_key_tables();
    Value& first = state.first;
    const int r = diff_keys(first, state.first_keys, state.second_keys, true, io);
    if (r <= 0) return 0;
    io.out << "Saving " << r << " changes in " << first.filename() << "...\n";
    std::string why;
    if (!plist::save(first, why)) {
        // Not a silent success: the merge that was asked for did not reach
        // the file.
        io.error() << "Unable to save property list " << why << '\n';
        return 1;
    }
    return 0;
}

void compare_values(Loaded& state, Streams& io) {
    state.make_key_tables();
    Value& first = state.first;
    Value& second = state.second;
    const auto& first_keys = state.first_keys;
    const auto& second_keys = state.second_keys;
    // A walk that fails has written its line; the mode goes on.
    io.out << "Keys only in in " << first.filename() << ":-\n";
    diff_keys(second, second_keys, first_keys, false, io);
    io.out << "Keys only in in " << second.filename() << ":-\n";
    diff_keys(first, first_keys, second_keys, false, io);

    if (!first_keys || !second_keys) {
        io.error() << "Key extraction failed\n";
        return;
    }
    // The keys both files have, as pairs of sorted positions filed under
    // the first file's entry: the values are compared in the order in which
    // they lie in memory (a newer file mostly keeps the older one's order)
    // rather than in sorted order, which would wait on memory at nearly
    // every pair. Only the report follows the sorted order.
    constexpr std::uint32_t none = UINT32_MAX;
    const std::size_t n = first_keys->size();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // by entry of the first file
    std::vector<bool> differs;                                   // by sorted position
    try {
        pairs.assign(n, {none, none});
        differs.assign(n, false);
    } catch (const std::bad_alloc&) {
        io.error() << "Key extraction failed\n";
        return;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        at = second_keys->seek(at, *first_keys, i);
        if (at == second_keys->size() || !second_keys->same(at, *first_keys, i)) continue;
        pairs[first_keys->entry(i)] = {static_cast<std::uint32_t>(i),
                                       static_cast<std::uint32_t>(at)};
    }
    for (const auto& [i, other] : pairs) {
        if (i != none && !plist::equal(first_keys->value(i), second_keys->value(other), nocase)) {
            differs[i] = true;
        }
    }
    io.out << "Keys with different values\n";
    for (std::size_t i = 0; i < n; ++i) {
        if (!differs[i]) continue;
        const Value& older = first_keys->value(i);
        const Value& newer = second_keys->value(pairs[first_keys->entry(i)].second);
        io.report({"Key ", first_keys->key(i).text(), ": ", plist::describe(newer), " => ",
                   plist::describe(older), "\n"});
    }
}

}  // namespace

int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    Streams io{out, err, {}};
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
    Loaded& state = loaded();
    state = Loaded();
    state.first = load_dictionary(argv[i], io);
    state.second = load_dictionary(argv[i + 1], io);
    if (!state.first || !state.second) return 1;

    switch (mode) {
        case Mode::key_compare:
            compare_keys(state, io);
            return 0;
        case Mode::key_merge:
            return merge_keys(state, io);
        case Mode::value_compare:
            compare_values(state, io);
            return 0;
    }
    return 0;
}

}  // namespace tessik
