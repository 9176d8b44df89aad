// Dictionary access of the defaults editor: property-list lookups and inserts
// under the editor's own fixed keys ("Name", "Group", "Order", ...), text and
// number readers with defaults, and `compare_order`, which sorts groups and
// entries by their "Order". Start at `dict_get`.
//
// Every lookup is exact and case-sensitive (plist::Compare::exact). Lookups
// never insert; values returned are shared with the container they came from
// and texts are views into the string values, valid while those live.
#pragma once

#include <optional>
#include <string_view>

#include "proplist/plist.h"

namespace model {

// The value under `key`; none when `dict` is none or not a dictionary, or the
// key is absent.
plist::Value dict_get(const plist::Value& dict, std::string_view key);

// Inserts `value` under `key` (an equal key is replaced and the entry moves to
// the end). Returns `dict`; none, inserting nothing, when `value` is none or
// `dict` is not a dictionary.
plist::Value dict_set(const plist::Value& dict, std::string_view key, plist::Value value);
plist::Value dict_set_string(const plist::Value& dict, std::string_view key, std::string_view text);

// The text of the string under `key`; nullopt when `dict_get` gives none and
// also when the value there is not a string (an array, dictionary or data
// block that a hand-edited file holds).
std::optional<std::string_view> dict_get_string(const plist::Value& dict, std::string_view key);

// The number at the front of the text under `key`, read as the C library's
// atoi/atof read it (leading blanks, sign, digits; text without a number
// gives 0). `fallback` whenever `dict_get_string` gives nullopt. Integers out
// of range are clamped to the int range rather than overflowing.
int dict_get_int(const plist::Value& dict, std::string_view key, int fallback);
double dict_get_double(const plist::Value& dict, std::string_view key, double fallback);

// The same readers on a plain text (what "Order" and "Min" hold). Numbers
// are read by the C rules (a point before the decimals) whatever the
// process's locale.
int text_to_int(std::string_view text);
double text_to_double(std::string_view text);

// The number when the whole text is one number by the same rules (blanks
// around it allowed), nullopt otherwise ("", "abc", "12abc").
std::optional<double> text_to_number(std::string_view text);

// The text of the string element at `index`; nullopt past either end, for a
// non-array, or when the element is not a string.
std::optional<std::string_view> array_get_string(const plist::Value& array, long index);

// Three-way comparison of two metaproperty dictionaries by integer "Order"
// (missing, or not a dictionary: 0): 1, 0 or -1. No tie-break.
int compare_order(const plist::Value& a, const plist::Value& b);

}  // namespace model
