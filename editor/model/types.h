// Value types of the defaults editor: the `value_type` record, the registry
// that holds the six built-in types and the types a domain derives, and the
// display-free halves of the built-in operations (`accepts`, `derive`, and
// the slider arithmetic of Number). Start at `type_registry`.
//
// The widget operations are slots: the model never builds a widget. The
// window fills `make_widget` / `read_widget` per built-in family with
// `type_registry::set_widget_slots`; a derived type is a copy of its base's
// record and so carries the same slots. A widget is an opaque handle here.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "proplist/plist.h"

namespace model {

// Opaque toolkit widget (a GtkWidget* in the window).
using widget_handle = void*;

struct value_type;

// Builds the editing widget showing `value` (a present value); nullptr means
// the row gets no widget.
using make_widget_fn = widget_handle (*)(const value_type& type, const plist::Value& value);
// Reads a widget that the same type's make_widget built back into a new value;
// none when the widget holds no readable value (or is nullptr).
using read_widget_fn = plist::Value (*)(const value_type& type, widget_handle widget);
// Whether `value` fits the type.
using accepts_fn = bool (*)(const value_type& type, const plist::Value& value);
// Completes a newly derived type (name already set) from its definition by
// setting its `extra`; on failure prints its own line on `err` and gives false.
using derive_fn = bool (*)(value_type& type, const plist::Value& definition, std::ostream& err);

// The `extra` of a derived Number type, in stored units; 1.0 for every key
// that the definition lacks. Stored as given: no test of order or sign.
struct number_range {
    double min = 1.0;
    double max = 1.0;
    double step = 1.0;
    double scale = 1.0;
};

// The `extra` of a derived StringList type: the choices, in definition order.
using string_list = std::vector<std::string>;

// Absent (monostate) in the built-in types.
using type_extra = std::variant<std::monostate, string_list, number_range>;

// The built-in type a record is, or was derived from (copied with the record).
enum class base_kind : std::uint8_t { boolean, texture, array, string_list, number, string };

struct value_type {
    std::string name;           // compared exactly
    std::int32_t priority = 0;  // registry order, lowest first
    make_widget_fn make_widget = nullptr;
    read_widget_fn read_widget = nullptr;
    accepts_fn accepts = nullptr;
    derive_fn derive = nullptr;  // nullptr: the type cannot be a base
    type_extra extra;
    plist::Value name_string;  // `name` as a property-list string, set on registration
    base_kind kind = base_kind::string;

    // The typed views of `extra`; nullptr when the record has none of that kind.
    const string_list* strings() const { return std::get_if<string_list>(&extra); }
    const number_range* range() const { return std::get_if<number_range>(&extra); }
};

// The registry: the six built-in types ("Boolean" 10, "WMColour" 20, "Array"
// 30, "StringList" 40, "Number" 50, "String" 100), registered when the
// registry is made, and every type derived since, in ascending `priority`.
// The order among equal priorities is registration order (a stable sort), so
// it is the same on every run: a base stands before the types derived from it,
// and derived types stand in the order they were defined.
//
// Storage grows by 16 records at a time. Records move when it grows or is
// sorted again, so a pointer to a record is valid only until the next
// successful `derive_type`; take the pointers you keep after all derivations.
class type_registry {
public:
    type_registry();

    // The type named exactly `name` (letter case counts), or nullptr.
    const value_type* find_type(std::string_view name) const;

    // The first type in registry order whose `accepts` takes `value`, or
    // nullptr (no built-in type accepts a dictionary or data).
    const value_type* find_type_for_value(const plist::Value& value) const;

    // Derives `new_name` from `base_name` with `definition`. Refusals, each one
    // line on `err`, in this order of tests: "Cannot override definition of
    // existing type %s\n" (new name), "No such base class %s\n" (base name),
    // "Base class %s may not be derived\n" (base name); a failing `derive`
    // prints its own line and then "Derive %s from %s failed\n" (new, base).
    // Gives true when the type was registered (the registry is then sorted).
    // When storage cannot grow: "Unable to register type %s\n", false.
    bool derive_type(std::string_view base_name, std::string_view new_name,
                     const plist::Value& definition, std::ostream& err);

    // Copies `record` in at the end (no sort) and gives it its own
    // `name_string`. False for a record without a name or when storage
    // cannot grow; nothing is added then.
    bool register_type(const value_type& record);

    // Stable sort by `priority`.
    void sort_types();

    // Fills the widget slots of every registered record of `kind` (a base and
    // all types derived from it); types derived later copy them from the base.
    void set_widget_slots(base_kind kind, make_widget_fn make, read_widget_fn read);

    std::span<const value_type> types() const { return records_; }
    std::size_t count() const { return records_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    value_type* new_type_slot();

    std::vector<value_type> records_;
    std::size_t capacity_ = 0;
};

// The built-in table, in table order (not sorted), without widget slots.
std::span<const value_type> builtin_types();

// ---- Display-free operations of the built-in types ----

// 1 true (y Y t T, or YES/TRUE in any case), 0 false (n N f F, NO/FALSE in any
// case), -1 anything else, a value that is not a string included.
int parse_boolean(const plist::Value& value);

// The nine texture words, accepted in any letter case as the first string of
// a WMColour array.
bool is_texture_word(std::string_view word);

bool boolean_accepts(const value_type& type, const plist::Value& value);
// A non-empty array of strings whose first string is a texture word.
bool texture_accepts(const value_type& type, const plist::Value& value);
bool array_accepts(const value_type& type, const plist::Value& value);
bool string_accepts(const value_type& type, const plist::Value& value);
// A string equal, ignoring ASCII case, to one of the type's strings; false for
// a type without strings (the built-in "StringList").
bool stringlist_accepts(const value_type& type, const plist::Value& value);
// A string that "%g" of its atof value writes back byte for byte, and that
// the type's slider can hold (number_slider_holds): "inf", "nan" and numbers
// beyond single precision are not numbers to guess.
bool number_accepts(const value_type& type, const plist::Value& value);

// Reads "Strings" into the type's string list. Failures on `err`:
// "StringList derive %s: No strings list provided\n" (no "Strings"),
// "StringList derive %s: syntax error\n" ("Strings" not an array, or an
// element that is not a string), each with the new type's name.
bool stringlist_derive(value_type& type, const plist::Value& definition, std::ostream& err);
// Reads "Min", "Max", "Step", "Scale" (atof; 1.0 when missing). Never fails.
bool number_derive(value_type& type, const plist::Value& definition, std::ostream& err);

// The index of the string that a StringList widget shows chosen for `value`:
// the last string equal to the value's text ignoring ASCII case, else 0.
// nullopt for a type without strings (no widget is built).
std::optional<std::size_t> stringlist_chosen_index(const value_type& type,
                                                   const plist::Value& value);

// ---- Number slider arithmetic (the toolkit code only applies it) ----

// The adjustment a Number slider is made with, in slider units (stored value
// divided by `scale`), each rounded to single precision as the old toolkit
// held them. Bounds in stored units: with a range, lower = min, upper = max +
// step; without (built-in "Number"), step 1, scale 1, upper 256 (2·V + 1 when
// V > 256), lower V when V < 1 else 1. page_increment = (upper − lower)/10,
// or 2·step when that is less than step; page_size = step; digits counts the
// non-zero remainders of fmod(step,1), fmod(10·step,1), fmod(100·step,1).
// `value` is atof of the value's text (0 for a value that is not a string),
// divided by scale, not yet clamped or snapped.
struct slider_setup {
    double value = 0;
    double lower = 0;
    double upper = 0;
    double step = 0;
    double page_increment = 0;
    double page_size = 0;
    int digits = 0;
    double scale = 1;     // stored units per slider unit
    bool ranged = false;  // the type has a number_range (Min, Max, Step)
};
slider_setup number_slider_setup(const value_type& type, const plist::Value& value);

// Whether a slider of `type` can hold `value`: a string whose whole text is
// one finite number (C rules) and whose slider set-up stays finite in single
// precision. Any other value (a word, an array, "inf", "nan", 1e39) is shown
// as an absent value would be, and an untouched slider reads back the stored
// value itself.
bool number_slider_holds(const value_type& type, const plist::Value& value);

// The decimals shown for a slider step (in slider units).
int number_digits(double step);

// The snap of the "value_changed" handler: the nearest grid point lower +
// n·step (halfway goes up), one step back when that passes `upper`. Gives the
// value to set when it differs from `value` by more than step/100, else
// nullopt (already on the grid). A step that is not positive, or a value that
// is not finite, gives nullopt: there is no grid to snap to.
std::optional<double> number_snap(double lower, double upper, double step, double value);

// Where an untouched slider starts, before the snap: the value clamped into
// lower … Max with a range (the old toolkit let it stand one step above Max,
// a value the type does not accept), into lower … upper without one (256
// stays 256). A range narrower than one step, as a definition without range
// keys gives (Min = Max = 1), keeps its one step above lower.
double number_start(const slider_setup& setup);

// What an untouched slider reads back: `number_start`, snapped to the grid.
double number_settle(const slider_setup& setup);

// The text that reading a slider back stores: "%g" of scale × slider value.
std::string number_text(const value_type& type, double slider_value);

// "%g" of a double, as the C library writes it in the C locale.
std::string format_g(double value);

}  // namespace model
