// Property lists: values, the text reader, the one-line and file writers, and
// the atomic save. Shared by the defaults editor and the comparer; nothing
// else in the project should need it.
//
// Start at `Value` (a shared handle to one string, data block, array or
// dictionary), then `read_file` / `read_text`, `describe`, `file_text` and
// `save`.
//
// Contract in brief:
//  - A `Value` is a cheap handle with shared ownership; a default-constructed
//    handle is "none" (tests false). Copying a handle shares the tree; use
//    `deep_copy` for an independent one.
//  - Dictionaries keep insertion order. Inserting a key that is already there
//    (under the comparison passed) replaces the entry and moves it to the end;
//    removing keeps the order of the rest. Lookups are O(1) on average under
//    both comparisons.
//  - String comparison is explicit: `Compare::exact` (the default everywhere)
//    or `Compare::ignore_case` (ASCII letters only). Under `ignore_case` a
//    lookup finds the first entry, in stored order, whose key matches.
//  - Lookups never insert; const member functions never change a value.
//  - Reference counts are not atomic: a tree, and every handle into it, is
//    used by one thread at a time. Separate trees may live on separate threads.
//  - Reading never aborts; errors come back as an `Error` whose `message()` is
//    one line "PATH:LINE:COLUMN: what" (or "LINE:COLUMN: what" for text, or
//    "PATH: reason" when the file cannot be opened). Nothing is printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plist {

enum class Kind : std::uint8_t { string, data, array, dictionary };

// How strings (dictionary keys included) are compared by lookups, inserts and
// `equal`. Data is always compared byte for byte.
enum class Compare : std::uint8_t { exact, ignore_case };

struct Node;  // internal

class Value {
public:
    Value() noexcept = default;  // none
    Value(const Value&) noexcept;
    Value(Value&&) noexcept;
    Value& operator=(const Value&) noexcept;
    Value& operator=(Value&&) noexcept;
    ~Value();

    // Construction. `data` holds raw bytes.
    static Value string(std::string_view text);
    static Value data(std::string_view bytes);
    static Value array(std::vector<Value> elements = {});
    static Value dictionary();

    explicit operator bool() const noexcept { return node_ != nullptr; }

    // Type tests; all false on none.
    bool is_string() const noexcept;
    bool is_data() const noexcept;
    bool is_array() const noexcept;
    bool is_dictionary() const noexcept;
    Kind kind() const;  // precondition: not none

    // Text of a string value, or bytes of a data value; empty for anything
    // else. The view lives as long as the value; a NUL byte follows it (not
    // part of the view), so `text().data()` can go to C functions.
    std::string_view text() const noexcept;

    // Number of elements (array) or entries (dictionary); 0 for anything
    // else, none included.
    std::size_t size() const noexcept;

    // Arrays. `at` gives none when the index is out of range or this is not
    // an array. `append` and `remove_at` are no-ops on anything but an array
    // (and `remove_at` on an out-of-range index).
    Value at(std::size_t index) const;
    void append(Value element);
    void remove_at(std::size_t index);

    // Dictionaries. `get` gives none when the key is absent or this is not a
    // dictionary. `insert` does nothing unless this is a dictionary, `key` is
    // a string and `value` is not none. `remove` returns whether an entry
    // went.
    Value get(std::string_view key, Compare cmp = Compare::exact) const;
    Value get(const Value& key, Compare cmp = Compare::exact) const;
    void insert(std::string_view key, Value value, Compare cmp = Compare::exact);
    void insert(const Value& key, Value value, Compare cmp = Compare::exact);
    bool remove(std::string_view key, Compare cmp = Compare::exact);

    // The keys of a dictionary, in stored order, as a new array of the key
    // strings (shared, not copied). An empty array for a non-dictionary.
    Value keys() const;

    // Entries of a dictionary in stored order; empty for a non-dictionary.
    // The snapshot shares keys and values with the dictionary.
    struct Entry;  // { Value key; Value value; }, defined below the class
    std::vector<Entry> entries() const;
    // Calls `visit(key, value)` for every entry of a dictionary in stored
    // order, with handles lent for the call (copy them to keep them). One
    // pass without a snapshot: for tables built over a large dictionary.
    template <class F>
    void for_each_entry(F&& visit) const {
        for_each_entry_(&visit, [](void* f, const Value& key, const Value& value) {
            (*static_cast<std::remove_reference_t<F>*>(f))(key, value);
        });
    }

    // File name recorded with the tree (set by `read_file`); empty if none.
    const std::string& filename() const;
    void set_filename(std::string path);

    // An independent copy of the whole tree; the copy has no file name.
    Value deep_copy() const;

    // Whether two handles share one value.
    bool same(const Value& other) const noexcept { return node_ == other.node_; }

private:
    void for_each_entry_(void* context, void (*visit)(void*, const Value&, const Value&)) const;
    explicit Value(Node* adopted) noexcept : node_(adopted) {}
    Node* node_ = nullptr;
    friend struct Access;  // internal
};

// One dictionary entry of `Value::entries`.
struct Value::Entry {
    Value key;
    Value value;
};

// Deep equality: same kind; strings under `cmp`; data byte for byte; arrays
// element by element; dictionaries entry by entry in stored order (keys under
// `cmp` too), so the same entries in another order are unequal. Two nones
// are equal; none and a value are not.
bool equal(const Value& a, const Value& b, Compare cmp = Compare::exact);

// ASCII case-insensitive equality of two texts, the rule behind
// Compare::ignore_case.
bool equal_ignore_case(std::string_view a, std::string_view b) noexcept;

// A position in a text, both counted from 1.
struct Position {
    int line = 0;
    int column = 0;
};

struct Error {
    std::string path;  // empty for text that is not a file
    Position where;    // line 0: the file could not be opened
    std::string what;  // "unterminated string", or the system's reason

    // "PATH:LINE:COLUMN: what", "LINE:COLUMN: what", or "PATH: what".
    std::string message() const;
};

// Outcome of a read: a value, or none and the error.
struct Parsed {
    Value value;
    Error error;  // meaningful only when `value` is none
    explicit operator bool() const noexcept { return static_cast<bool>(value); }
};

// Reads one value from a text (no file name recorded).
Parsed read_text(std::string_view text);

// Reads one value from a file. A leading "~" is expanded first; the tree
// records the expanded path as its file name, and errors name it too.
Parsed read_file(const std::string& path);

// A leading "~" or "~/" becomes the home folder (HOME, else the password
// database); "~name/..." that user's home; an unknown user leaves the path.
std::string expand_tilde(std::string_view path);

// The one-line text form; "" for none. Bytes from 0x80 up are written as
// they are, except in a string that is UTF-8 but for UTF-16 surrogates on
// their own (as "\UD800" without its pair reads): those are written back as
// such escapes, so that readers that take the file as UTF-8 can read it.
std::string describe(const Value& value);

// The file form: the tokens of `describe` spread over lines, ending with a
// newline. Reading it back gives an equal tree.
std::string file_text(const Value& value);

// Writes `file_text(value)` to `path` atomically (temporary file in the same
// folder, given the replaced file's owner and group where the process may
// and its mode before a byte is written, flushed, renamed over the target,
// folder flushed; through a symbolic link the link's target is replaced).
// Returns true when written; otherwise false, the target untouched, and
// `why` says what went wrong ("PATH: reason").
bool save_to(const Value& value, const std::string& path, std::string& why);

// `save_to` under the value's recorded file name; fails when it has none.
bool save(const Value& value, std::string& why);

}  // namespace plist
