// The value type registry and the display-free operations of the built-in
// types; see types.h. The widget slots stay empty here: the window fills them.
#include "model/types.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <ostream>

#include "model/dict.h"

namespace model {

namespace {

// Six built-in records fit in the first block, so ten types can be derived before the storage
// first grows.
constexpr std::size_t registry_step = 16;

// Leaves `extra` absent and `name_string` unset; `register_type` makes the latter for each record
// it stores.
value_type builtin(std::string_view name, std::int32_t priority, accepts_fn accepts,
                   derive_fn derive, base_kind kind) {
    value_type t;
    t.name = std::string(name);
    t.priority = priority;
    t.accepts = accepts;
    t.derive = derive;
    t.kind = kind;
    return t;
}

const std::vector<value_type>& builtin_table() {
    // Built on first use and kept until the program ends, so the span that `builtin_types` hands
    // out stays valid.
    static const std::vector<value_type> table = {
        builtin("Boolean", 10, boolean_accepts, nullptr, base_kind::boolean),
        builtin("WMColour", 20, texture_accepts, nullptr, base_kind::texture),
        builtin("Array", 30, array_accepts, nullptr, base_kind::array),
        builtin("StringList", 40, stringlist_accepts, stringlist_derive, base_kind::string_list),
        builtin("Number", 50, number_accepts, number_derive, base_kind::number),
        builtin("String", 100, string_accepts, nullptr, base_kind::string),
    };
    return table;
}

bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// A scale that cannot divide (0, or not finite) counts as 1, so the slider
// never gets infinite or undefined bounds.
double usable_scale(const number_range* range) {
    // NaN compares unequal to 0, so it is the `isfinite` test that catches it.
    if (!range || range->scale == 0 || !std::isfinite(range->scale)) return 1.0;
    return range->scale;
}

}  // namespace

std::span<const value_type> builtin_types() { return builtin_table(); }

// ---- Registry ----

type_registry::type_registry() {
    for (const value_type& row : builtin_table()) register_type(row);
    sort_types();
}

// Gives an empty record at the end, or nullptr when memory runs out. The pointer holds only until
// the next growth or sort.
value_type* type_registry::new_type_slot() {
    if (records_.size() == capacity_) {
        try {
            // Reserving first confines the allocation to this `try`: the `emplace_back` below
            // never has to grow the vector. If it throws, `records_` and `capacity_` are as
            // before.
            records_.reserve(capacity_ + registry_step);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        capacity_ += registry_step;
    }
    records_.emplace_back();
    return &records_.back();
}

bool type_registry::register_type(const value_type& record) {
    if (record.name.empty()) return false;
    value_type copy = record;  // copied first: `record` may live in records_
    value_type* slot = new_type_slot();
    if (!slot) return false;
    *slot = std::move(copy);
    // Made from the slot's own name, because `copy` has been moved from by now.
    slot->name_string = plist::Value::string(slot->name);
    return true;
}

void type_registry::sort_types() {
    // A type derived from Number copies priority 50 and is appended after String (100); the sort
    // puts it behind Number and before String.
    std::stable_sort(
        records_.begin(), records_.end(),
        [](const value_type& a, const value_type& b) { return a.priority < b.priority; });
}

const value_type* type_registry::find_type(std::string_view name) const {
    for (const value_type& t : records_)
        if (t.name == name) return &t;
    return nullptr;
}

// Registry order decides between types that take the same value: "yes" is a Boolean before it
// could be a String, "42" a Number, and "hello" falls through to String.
const value_type* type_registry::find_type_for_value(const plist::Value& value) const {
    for (const value_type& t : records_)
        if (t.accepts && t.accepts(t, value)) return &t;
    return nullptr;
}

bool type_registry::derive_type(std::string_view base_name, std::string_view new_name,
                                const plist::Value& definition, std::ostream& err) {
    if (find_type(new_name)) {
        err << "Cannot override definition of existing type " << new_name << "\n";
        return false;
    }
    const value_type* base = find_type(base_name);
    if (!base) {
        err << "No such base class " << base_name << "\n";
        return false;
    }
    if (!base->derive) {
        err << "Base class " << base_name << " may not be derived\n";
        return false;
    }
    // The copy is made before the registry can grow, so it depends on no
    // record that may move. Nothing of the base's extra carries over.
    value_type copy = *base;
    copy.name = std::string(new_name);
    copy.extra = std::monostate{};
    copy.name_string = {};
    if (!copy.derive(copy, definition, err)) {
        err << "Derive " << new_name << " from " << base_name << " failed\n";
        return false;
    }
    // An empty `new_name` passes the tests above and is refused here, since `register_type` takes
    // no record without a name.
    if (!register_type(copy)) {
        err << "Unable to register type " << new_name << "\n";
        return false;
    }
    // Moves records, so `base` must not be used after this point.
    sort_types();
    return true;
}

void type_registry::set_widget_slots(base_kind kind, make_widget_fn make, read_widget_fn read) {
    for (value_type& t : records_) {
        if (t.kind != kind) continue;
        t.make_widget = make;
        t.read_widget = read;
    }
}

// ---- Booleans, textures, arrays, strings ----

int parse_boolean(const plist::Value& value) {
    if (!value.is_string()) return -1;
    std::string_view s = value.text();
    // Only these single letters and the four words count. "1" and "0" give -1, so they are left
    // for Number.
    if (s.size() == 1 && is_one_of(s[0], "yYtT")) return 1;
    if (plist::equal_ignore_case(s, "YES") || plist::equal_ignore_case(s, "TRUE")) return 1;
    if (s.size() == 1 && is_one_of(s[0], "nNfF")) return 0;
    if (plist::equal_ignore_case(s, "NO") || plist::equal_ignore_case(s, "FALSE")) return 0;
    return -1;
}

bool is_texture_word(std::string_view word) {
    static constexpr std::string_view words[] = {"solid",     "hgradient",  "vgradient",
                                                 "dgradient", "mhgradient", "mvgradient",
                                                 "tpixmap",   "spixmap",    "compose"};
    for (std::string_view w : words)
        if (plist::equal_ignore_case(word, w)) return true;
    return false;
}

bool boolean_accepts(const value_type&, const plist::Value& value) {
    return parse_boolean(value) >= 0;
}

bool texture_accepts(const value_type&, const plist::Value& value) {
    if (!value.is_array()) return false;
    for (std::size_t i = 0; i < value.size(); ++i)
        if (!value.at(i).is_string()) return false;
    // An empty array passes the loop, so this test must come before `at(0)`. Such an array is then
    // taken by Array, as is one like (solid, (x)) with an element that is not a string.
    if (value.size() == 0) return false;
    return is_texture_word(value.at(0).text());
}

bool array_accepts(const value_type&, const plist::Value& value) { return value.is_array(); }

bool string_accepts(const value_type&, const plist::Value& value) { return value.is_string(); }

// ---- StringList ----

bool stringlist_accepts(const value_type& type, const plist::Value& value) {
    const string_list* strings = type.strings();
    if (!strings || !value.is_string()) return false;
    for (const std::string& s : *strings)
        if (plist::equal_ignore_case(s, value.text())) return true;
    return false;
}

bool stringlist_derive(value_type& type, const plist::Value& definition, std::ostream& err) {
    plist::Value strings = dict_get(definition, "Strings");
    if (!strings) {
        err << "StringList derive " << type.name << ": No strings list provided\n";
        return false;
    }
    if (!strings.is_array()) {
        err << "StringList derive " << type.name << ": syntax error\n";
        return false;
    }
    // The choices are gathered in a local list and stored only when each one was read, so a
    // failure leaves `extra` untouched. An empty "Strings" array succeeds and gives a type that
    // accepts nothing.
    string_list list;
    list.reserve(strings.size());
    for (std::size_t i = 0; i < strings.size(); ++i) {
        auto text = array_get_string(strings, static_cast<long>(i));
        if (!text) {  // a choice that is not a string cannot be offered
            err << "StringList derive " << type.name << ": syntax error\n";
            return false;
        }
        list.emplace_back(*text);
    }
    type.extra = std::move(list);
    return true;
}

std::optional<std::size_t> stringlist_chosen_index(const value_type& type,
                                                   const plist::Value& value) {
    const string_list* strings = type.strings();
    if (!strings) return std::nullopt;
    std::size_t chosen = 0;
    // There is no early exit, so the last match wins: with choices (a, B, b), the value "b" gives
    // 2.
    for (std::size_t i = 0; i < strings->size(); ++i)
        if (value.is_string() && plist::equal_ignore_case((*strings)[i], value.text())) chosen = i;
    return chosen;
}

// ---- Number ----

std::string format_g(double value) {
    // What printf's "%g" writes in the C locale, whatever the process's locale.
    char buf[64];
    // Six significant digits with sign and exponent, such as "-1.79769e+308", fit easily in the
    // buffer. `to_chars` writes no terminating zero, hence the explicit end below.
    auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, written.ptr);
}

bool number_accepts(const value_type& type, const plist::Value& value) {
    if (!value.is_string()) return false;
    std::string_view text = value.text();
    // "0.5" and "1e+06" come back unchanged and pass; "1.0" comes back as "1" and "1000000" as
    // "1e+06", so both are left to String. "inf" survives the round trip, which is why the slider
    // test is needed too. Min and Max are not compared.
    return format_g(text_to_double(text)) == text && number_slider_holds(type, value);
}

bool number_derive(value_type& type, const plist::Value& definition, std::ostream&) {
    number_range r;
    r.min = dict_get_double(definition, "Min", 1.0);
    r.max = dict_get_double(definition, "Max", 1.0);
    r.step = dict_get_double(definition, "Step", 1.0);
    r.scale = dict_get_double(definition, "Scale", 1.0);
    type.extra = r;
    return true;
}

int number_digits(double step) {
    int digits = 0;
    // A step of 0.25 leaves remainders at 0.25 and 2.5 but not at 25, so it shows two decimals;
    // three is the most.
    if (std::fmod(step, 1.0) != 0) ++digits;
    if (std::fmod(10 * step, 1.0) != 0) ++digits;
    if (std::fmod(100 * step, 1.0) != 0) ++digits;
    return digits;
}

// Example: Min 0, Max 100, Step 5, Scale 10 and the text "50" give value 5, lower 0, upper 10.5,
// step 0.5, page 1.05 and one decimal.
slider_setup number_slider_setup(const value_type& type, const plist::Value& value) {
    double v = value.is_string() ? text_to_double(value.text()) : 0.0;
    const number_range* range = type.range();
    double lower, upper, step;
    double scale = usable_scale(range);
    if (range) {
        lower = range->min;
        // The extra step makes room for `page_size`, which is also one step: upper less the page
        // is Max again, as `number_start` relies on.
        upper = range->max + range->step;
        step = range->step;
    } else {
        step = 1;
        // The bounds stretch to include the value: 300 gives 1 to 601, and -5 gives -5 to 256.
        upper = v > 256 ? 2 * v + 1 : 256;
        lower = v < 1 ? v : 1;
    }
    double sv = v / scale, sl = lower / scale, su = upper / scale, ss = step / scale;
    double page = (su - sl) / 10;
    if (page < ss) page = 2 * ss;

    auto single = [](double x) { return static_cast<double>(static_cast<float>(x)); };
    slider_setup s;
    s.value = single(sv);
    s.lower = single(sl);
    s.upper = single(su);
    s.step = single(ss);
    s.page_increment = single(page);
    s.page_size = single(ss);
    // Takes the unrounded step. In single precision 0.1 is slightly more than 0.1, so all three
    // remainders would be non-zero and three decimals would show instead of one.
    s.digits = number_digits(ss);
    s.scale = scale;
    s.ranged = range != nullptr;
    return s;
}

bool number_slider_holds(const value_type& type, const plist::Value& value) {
    if (!value.is_string()) return false;
    // The whole text is tested here because the set-up reads only its front and would take "12abc"
    // as 12.
    std::optional<double> v = text_to_number(value.text());
    if (!v || !std::isfinite(*v)) return false;
    slider_setup s = number_slider_setup(type, value);
    // A finite double such as 1e39 becomes infinite in single precision and is caught here.
    // `page_size` equals `step`, so it needs no test of its own.
    for (double x : {s.value, s.lower, s.upper, s.step, s.page_increment})
        if (!std::isfinite(x)) return false;
    return true;
}

std::optional<double> number_snap(double lower, double upper, double step, double value) {
    // Written as a negation so that a NaN step is refused as well.
    if (!(step > 0) || !std::isfinite(value) || !std::isfinite(lower)) return std::nullopt;
    double epsilon = step / 100;
    // With lower 0 and step 0.5, the value 5.3 gives n = floor(10.6 + 0.5) = 11 and snaps to 5.5.
    double n = std::floor((value - lower) / step + 0.5);
    double snapped = lower + n * step;
    // With lower 0, upper 11 and step 3, the value 11 rounds up to 12, which is too far, so 9 is
    // used.
    if (snapped > upper) snapped = lower + (n - 1) * step;
    // The tolerance lets a handler that sets the result settle: the snapped value, passed in
    // again, gives nullopt despite small rounding errors.
    if (std::fabs(snapped - value) > epsilon) return snapped;
    return std::nullopt;
}

double number_start(const slider_setup& setup) {
    auto single = [](double x) { return static_cast<double>(static_cast<float>(x)); };
    double top = setup.upper;
    // Min 0, Max 10, Step 1 has upper 11, so a stored 15 starts at 10. With Min = Max = 1 and Step
    // 1 the second term wins and top is 2.
    if (setup.ranged)
        top = std::max(single(setup.upper - setup.page_size), single(setup.lower + setup.step));
    // The lower bound is applied last, so it wins if a negative step puts `top` below it;
    // `std::clamp` would not allow that case.
    return std::max(setup.lower, std::min(setup.value, top));
}

double number_settle(const slider_setup& setup) {
    // The clamp must come before the snap. With Min 0, Max 10, Step 3, a stored 10 stays 10 in the
    // clamp and then settles at 9, the nearest grid point.
    double v = number_start(setup);
    return number_snap(setup.lower, setup.upper, setup.step, v).value_or(v);
}

std::string number_text(const value_type& type, double slider_value) {
    // Uses the same scale rule as the set-up, so a scale of 0 counts as 1 both ways. Six digits
    // also hide the single-precision error: a slider at 0.1 is stored as "0.1".
    return format_g(usable_scale(type.range()) * slider_value);
}

}  // namespace model
