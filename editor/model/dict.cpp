// Dictionary access of the defaults editor; see dict.h.
#include "model/dict.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace model {

plist::Value dict_get(const plist::Value& dict, std::string_view key) {
    if (!dict.is_dictionary()) return {};
    return dict.get(key);
}

plist::Value dict_set(const plist::Value& dict, std::string_view key, plist::Value value) {
    if (!dict.is_dictionary() || !value) return {};
    plist::Value target = dict;  // shares the dictionary; insert changes it in place
    target.insert(key, std::move(value));
    return target;
}

plist::Value dict_set_string(const plist::Value& dict, std::string_view key,
                             std::string_view text) {
    return dict_set(dict, key, plist::Value::string(text));
}

std::optional<std::string_view> dict_get_string(const plist::Value& dict, std::string_view key) {
    plist::Value v = dict_get(dict, key);
    if (!v.is_string()) return std::nullopt;
    return v.text();  // the view lives in the string value, which the dictionary keeps
}

namespace {

// The toolkit switches the process to the user's locale, where the decimal
// point may be a comma; the files always use the C rules. A locale object of
// our own leaves the process's locale to the toolkit.
locale_t c_numeric_locale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int text_to_int(std::string_view text) {
    // strtol instead of atoi: the same reading, but an overflow is clamped
    // rather than undefined.
    std::string copy(text);
    errno = 0;
    long n = strtol_l(copy.c_str(), nullptr, 10, c_numeric_locale());
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

double text_to_double(std::string_view text) {
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, c_numeric_locale());
}

std::optional<double> text_to_number(std::string_view text) {
    std::string copy(text);
    const char* start = copy.c_str();
    char* end = nullptr;
    double v = strtod_l(start, &end, c_numeric_locale());
    if (end == start) return std::nullopt;
    while (is_c_space(*end)) ++end;
    if (end != start + copy.size()) return std::nullopt;  // more than one number, or a NUL
    return v;
}

int dict_get_int(const plist::Value& dict, std::string_view key, int fallback) {
    auto text = dict_get_string(dict, key);
    return text ? text_to_int(*text) : fallback;
}

double dict_get_double(const plist::Value& dict, std::string_view key, double fallback) {
    auto text = dict_get_string(dict, key);
    return text ? text_to_double(*text) : fallback;
}

std::optional<std::string_view> array_get_string(const plist::Value& array, long index) {
    if (!array.is_array() || index < 0 || static_cast<std::size_t>(index) >= array.size())
        return std::nullopt;
    plist::Value element = array.at(static_cast<std::size_t>(index));
    if (!element.is_string()) return std::nullopt;
    return element.text();
}

int compare_order(const plist::Value& a, const plist::Value& b) {
    int x = dict_get_int(a, "Order", 0);
    int y = dict_get_int(b, "Order", 0);
    return x > y ? 1 : (x < y ? -1 : 0);
}

}  // namespace model
