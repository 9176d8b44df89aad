// Value types: the built-in accepts, the registry's order and its refusals,
// the derived StringList and Number types, and the Number slider arithmetic.
#include "model/types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "model/dict.h"
#include "test_support.h"

namespace {

using model_test::parse;

plist::Value str(const char* s) { return plist::Value::string(s); }

// A registry with types derived from a "Types"-like list of (base, name,
// definition text).
struct derived {
    const char* base;
    const char* name;
    const char* definition;
};

void derive_all(model::type_registry& reg, std::initializer_list<derived> list) {
    for (const derived& d : list) {
        std::ostringstream err;
        ASSERT_TRUE(reg.derive_type(d.base, d.name, parse(d.definition), err)) << err.str();
    }
}

// True: y Y t T, YES/TRUE in any case; false: n N f F, NO/FALSE; else -1.
TEST(Types, ParseBoolean) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {{"y", 1},   {"T", 1},    {"yes", 1}, {"True", 1},  {"TRUE", 1},
                          {"n", 0},   {"F", 0},    {"no", 0},  {"False", 0}, {"FALSE", 0},
                          {"1", -1},  {"0", -1},   {"on", -1}, {"yep", -1},  {"", -1},
                          {"yy", -1}, {"Yes ", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(model::parse_boolean(str(c.text)), c.expected);
    }
    EXPECT_EQ(model::parse_boolean(parse("(yes)")), -1);
    EXPECT_EQ(model::parse_boolean(plist::Value()), -1);
}

// Which built-in type accepts which value, and what guessing chooses.
TEST(Types, AcceptsAndGuessing) {
    model::type_registry reg;
    derive_all(reg, {{"StringList", "Align", "{Strings = (Left, Center, Right);}"}});
    struct Case {
        const char* value;  // property-list text
        const char* type;   // the type that must accept it
        bool accepted;
        const char* guess;  // what find_type_for_value gives ("" for none)
    };
    const Case cases[] = {
        {"yes", "Boolean", true, "Boolean"},
        {"maybe", "Boolean", false, "String"},
        {"1", "Boolean", false, "Number"},
        {"(solid, \"#000\")", "WMColour", true, "WMColour"},
        {"(SOLID)", "WMColour", true, "WMColour"},
        {"(dgradient, a, b)", "WMColour", true, "WMColour"},
        {"()", "WMColour", false, "Array"},
        {"(solid, (a))", "WMColour", false, "Array"},
        {"(foo)", "WMColour", false, "Array"},
        {"solid", "WMColour", false, "String"},
        {"(a, {b = c;})", "Array", true, "Array"},
        {"center", "Align", true, "Align"},
        {"RIGHT", "Align", true, "Align"},
        {"Middle", "Align", false, "String"},
        {"center", "StringList", false, "Align"},
        {"12", "Number", true, "Number"},
        {"{a = b;}", "String", false, ""},
        {"<0102>", "String", false, ""},
        {"hello", "String", true, "String"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        plist::Value v = parse(c.value);
        const model::value_type* t = reg.find_type(c.type);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->accepts(*t, v), c.accepted);
        const model::value_type* g = reg.find_type_for_value(v);
        EXPECT_EQ(g ? g->name : "", c.guess);
    }
}

// Numbers are the strings that "%g" writes back unchanged.
TEST(Types, NumberAccepts) {
    model::type_registry reg;
    const model::value_type& number = *reg.find_type("Number");
    for (const char* yes : {"10", "-3", "0.5", "0.1", "1e+06", "999999", "0"}) {
        SCOPED_TRACE(yes);
        EXPECT_TRUE(model::number_accepts(number, str(yes)));
    }
    for (const char* no : {"1.50", "1000000", "+5", ".5", "5.", "1e6", " 5", "abc", "", "05"}) {
        SCOPED_TRACE(no);
        EXPECT_FALSE(model::number_accepts(number, str(no)));
    }
    EXPECT_FALSE(model::number_accepts(number, parse("(1)")));
}

// What a slider can hold: one finite number whose set-up stays finite in
// single precision. Anything else is neither shown as itself nor guessed as
// a number: "inf", "nan" and 1e+39 are guessed as String.
TEST(Types, NumberSliderHolds) {
    model::type_registry reg;
    derive_all(reg, {{"Number", "P100", "{Min = 0; Max = 100; Step = 5;}"},
                     {"Number", "Tiny", "{Min = 0; Max = 1; Step = 1; Scale = 1e-300;}"}});
    struct Case {
        const char* type;
        const char* value;  // property-list text
        bool holds;
        const char* guess;  // with this registry
    };
    const Case cases[] = {
        {"Number", "42", true, "Number"},
        {"Number", "1000000", true, "String"},  // held, but "%g" does not write it back
        {"Number", "\" 5 \"", true, "String"},
        {"Number", "1e+38", true, "Number"},
        {"Number", "2e+38", false, "P100"},  // upper 2·V + 1 passes single precision
        {"Number", "-1e+38", true, "Number"},
        {"Number", "1e+39", false, "String"},
        {"Number", "inf", false, "String"},
        {"Number", "-inf", false, "String"},
        {"Number", "nan", false, "String"},
        {"Number", "-nan", false, "String"},
        {"Number", "abc", false, "String"},
        {"Number", "12abc", false, "String"},
        {"Number", "\"\"", false, "String"},
        {"Number", "(1, 2)", false, "Array"},
        {"P100", "150", true, "Number"},  // held: the slider clamps it to Max
        {"P100", "1e+39", false, "String"},
        {"Tiny", "1", false, "Number"},  // 1 / 1e-300 is beyond single precision
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        const model::value_type& t = *reg.find_type(c.type);
        plist::Value v = parse(c.value);
        EXPECT_EQ(model::number_slider_holds(t, v), c.holds);
        const model::value_type* g = reg.find_type_for_value(v);
        EXPECT_EQ(g ? g->name : "", c.guess);
    }
}

// Numbers are read, written, guessed and set up by the C rules also when the
// process runs in a locale whose decimal point is a comma, as the toolkit's
// start-up leaves it for a German user.
TEST(Types, NumbersUnderCommaDecimalLocale) {
    model_test::in_comma_locale comma;
    ASSERT_TRUE(comma.ok());
    char printed[16];
    std::snprintf(printed, sizeof printed, "%g", 0.5);
    ASSERT_STREQ(printed, "0,5");  // the locale is in force for the C library

    model::type_registry reg;
    derive_all(reg, {{"Number", "Quarter", "{Min = 0; Max = 1; Step = 0.25; Scale = 0.5;}"}});
    const model::value_type& number = *reg.find_type("Number");
    const model::value_type& quarter = *reg.find_type("Quarter");
    EXPECT_DOUBLE_EQ(quarter.range()->step, 0.25);
    EXPECT_DOUBLE_EQ(quarter.range()->scale, 0.5);

    struct Case {
        const char* text;
        double reads;         // text_to_double
        const char* g;        // format_g of that
        const char* guess;    // find_type_for_value
        const char* settles;  // built-in Number slider, untouched
    };
    const Case cases[] = {
        {"0.75", 0.75, "0.75", "Number", "0.75"},  // lower is the value below 1
        {"3.5", 3.5, "3.5", "Number", "4"},
        {"-2.5", -2.5, "-2.5", "Number", "-2.5"},
        {"1e-05", 1e-05, "1e-05", "Number", "1e-05"},
        {"0,5", 0, "0", "String", "0"},  // a comma is no decimal point in the files
        {"1234567", 1234567, "1.23457e+06", "String", "1.23457e+06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(model::text_to_double(c.text), c.reads);
        EXPECT_EQ(model::format_g(c.reads), c.g);
        const model::value_type* g = reg.find_type_for_value(str(c.text));
        EXPECT_EQ(g ? g->name : "", c.guess);
        EXPECT_EQ(model::number_text(number, model::number_settle(
                                                 model::number_slider_setup(number, str(c.text)))),
                  c.settles);
    }
    EXPECT_EQ(model::text_to_number("0.25"), 0.25);
    EXPECT_EQ(model::text_to_number("0,25"), std::nullopt);

    model::slider_setup s = model::number_slider_setup(quarter, str("0.3"));
    EXPECT_DOUBLE_EQ(s.step, 0.5);
    EXPECT_DOUBLE_EQ(s.upper, 2.5);
    EXPECT_EQ(s.digits, 1);
    EXPECT_EQ(model::number_text(quarter, model::number_settle(s)), "0.25");
}

// The six built-in types, in priority order; names are compared exactly.
TEST(Registry, BuiltinsInPriorityOrder) {
    model::type_registry reg;
    std::string names;
    for (const model::value_type& t : reg.types())
        names += t.name + ":" + std::to_string(t.priority) + " ";
    EXPECT_EQ(names, "Boolean:10 WMColour:20 Array:30 StringList:40 Number:50 String:100 ");
    EXPECT_EQ(reg.capacity(), 16u);
    ASSERT_NE(reg.find_type("Boolean"), nullptr);
    EXPECT_EQ(reg.find_type("boolean"), nullptr);
    EXPECT_EQ(plist::describe(reg.find_type("WMColour")->name_string), "WMColour");
}

// Every refusal of derive_type names what it refuses, in this order of tests.
TEST(Registry, DeriveRefusals) {
    struct Case {
        const char* base;
        const char* name;
        const char* definition;
        const char* err;
    };
    const Case cases[] = {
        {"Number", "Percent", "{}", "Cannot override definition of existing type Percent\n"},
        {"Number", "String", "{}", "Cannot override definition of existing type String\n"},
        {"Nope", "Percent", "{}", "Cannot override definition of existing type Percent\n"},
        {"Nope", "Other", "{}", "No such base class Nope\n"},
        {"Boolean", "Other", "{}", "Base class Boolean may not be derived\n"},
        {"WMColour", "Other", "{}", "Base class WMColour may not be derived\n"},
        {"Array", "Other", "{}", "Base class Array may not be derived\n"},
        {"String", "Other", "{}", "Base class String may not be derived\n"},
        {"StringList", "Other", "{}",
         "StringList derive Other: No strings list provided\nDerive Other from StringList "
         "failed\n"},
        {"StringList", "Other", "{Strings = one;}",
         "StringList derive Other: syntax error\nDerive Other from StringList failed\n"},
        {"StringList", "Other", "{Strings = (one, (two));}",
         "StringList derive Other: syntax error\nDerive Other from StringList failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " -> " + c.name);
        model::type_registry reg;
        derive_all(reg, {{"Number", "Percent", "{Min = 0; Max = 100;}"}});
        std::ostringstream err;
        EXPECT_FALSE(reg.derive_type(c.base, c.name, parse(c.definition), err));
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(reg.count(), 7u);
    }
}

// A derived type copies its base (priority, operations) and reads only its
// own definition; the base is unchanged.
TEST(Registry, DerivedTypes) {
    model::type_registry reg;
    derive_all(reg, {{"Number", "Percent", "{Min = 0; Max = 100; Step = 5;}"},
                     {"Percent", "Tenth", "{Max = 10;}"},
                     {"StringList", "Align", "{Strings = (Left, Center, Right);}"},
                     {"Align", "Side", "{Strings = (Left, Right);}"}});
    const model::value_type* percent = reg.find_type("Percent");
    ASSERT_NE(percent, nullptr);
    EXPECT_EQ(percent->priority, 50);
    EXPECT_EQ(percent->accepts, reg.find_type("Number")->accepts);
    ASSERT_NE(percent->range(), nullptr);
    EXPECT_EQ(percent->range()->min, 0);
    EXPECT_EQ(percent->range()->max, 100);
    EXPECT_EQ(percent->range()->step, 5);
    EXPECT_EQ(percent->range()->scale, 1);
    EXPECT_EQ(reg.find_type("Number")->range(), nullptr);
    const model::value_type* tenth = reg.find_type("Tenth");
    ASSERT_NE(tenth, nullptr);
    EXPECT_EQ(tenth->range()->min, 1.0);  // nothing of Percent's range
    EXPECT_EQ(tenth->range()->max, 10.0);
    EXPECT_EQ(tenth->range()->step, 1.0);
    ASSERT_NE(reg.find_type("Side"), nullptr);
    EXPECT_EQ(*reg.find_type("Side")->strings(), (model::string_list{"Left", "Right"}));
    EXPECT_EQ(reg.find_type("StringList")->strings(), nullptr);
    EXPECT_EQ(plist::describe(reg.find_type("Side")->name_string), "Side");
}

// Among equal priorities the base comes first, then derived types in the
// order they were defined, so guessing is the same on every run.
TEST(Registry, EqualPrioritiesKeepDefinitionOrder) {
    model::type_registry reg;
    derive_all(reg, {{"Number", "Percent", "{}"},
                     {"StringList", "A", "{Strings = (x);}"},
                     {"StringList", "B", "{Strings = (X, zed);}"},
                     {"Number", "Ratio", "{}"}});
    std::string names;
    for (const model::value_type& t : reg.types()) names += t.name + " ";
    EXPECT_EQ(names, "Boolean WMColour Array StringList A B Number Percent Ratio String ");
    EXPECT_EQ(reg.find_type_for_value(str("12"))->name, "Number");
    EXPECT_EQ(reg.find_type_for_value(str("x"))->name, "A");
    EXPECT_EQ(reg.find_type_for_value(str("ZED"))->name, "B");
}

// The registry grows by 16: the eleventh derived type takes it to 32 records.
TEST(Registry, GrowsBySixteen) {
    model::type_registry reg;
    for (int i = 0; i < 11; ++i) {
        std::ostringstream err;
        std::string base = i % 2 ? "Number" : "StringList";
        ASSERT_TRUE(reg.derive_type(base, "T" + std::to_string(i), parse("{Strings = (s);}"), err));
        EXPECT_EQ(reg.capacity(), reg.count() <= 16 ? 16u : 32u);
    }
    EXPECT_EQ(reg.count(), 17u);
    EXPECT_EQ(reg.capacity(), 32u);
    for (int i = 0; i < 11; ++i) EXPECT_NE(reg.find_type("T" + std::to_string(i)), nullptr);
    for (std::size_t i = 1; i < reg.count(); ++i)
        EXPECT_LE(reg.types()[i - 1].priority, reg.types()[i].priority);
}

// Widget slots are filled per family; derived types carry them.
TEST(Registry, WidgetSlotsReachDerivedTypes) {
    model::type_registry reg;
    derive_all(reg, {{"Number", "Early", "{}"}});
    auto make = +[](const model::value_type&, const plist::Value&) -> model::widget_handle {
        return nullptr;
    };
    auto read = +[](const model::value_type&, model::widget_handle) { return plist::Value(); };
    reg.set_widget_slots(model::base_kind::number, make, read);
    derive_all(reg, {{"Number", "Late", "{}"}});
    for (const char* name : {"Number", "Early", "Late"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reg.find_type(name)->make_widget, make);
        EXPECT_EQ(reg.find_type(name)->read_widget, read);
    }
    EXPECT_EQ(reg.find_type("String")->make_widget, nullptr);
}

// The option menu chooses the last string equal to the value ignoring case,
// else the first; a type without strings builds nothing.
TEST(Types, StringListChoice) {
    model::type_registry reg;
    derive_all(reg, {{"StringList", "Align", "{Strings = (Left, Center, Right);}"},
                     {"StringList", "OnOff", "{Strings = (on, ON);}"}});
    const model::value_type& align = *reg.find_type("Align");
    EXPECT_EQ(model::stringlist_chosen_index(align, str("center")), 1u);
    EXPECT_EQ(model::stringlist_chosen_index(align, str("Middle")), 0u);
    EXPECT_EQ(model::stringlist_chosen_index(*reg.find_type("OnOff"), str("On")), 1u);
    EXPECT_EQ(model::stringlist_chosen_index(*reg.find_type("StringList"), str("x")), std::nullopt);
}

// The adjustment of a Number slider, and what an untouched slider settles on.
TEST(Types, NumberSlider) {
    model::type_registry reg;
    derive_all(reg, {{"Number", "P100", "{Min = 0; Max = 100; Step = 5;}"},
                     {"Number", "P10", "{Min = 0; Max = 10; Step = 5;}"},
                     {"Number", "P11", "{Min = 0; Max = 11; Step = 3;}"},
                     {"Number", "Scaled", "{Min = 0; Max = 1000; Step = 50; Scale = 100;}"},
                     {"Number", "Bare", "{}"}});
    struct Case {
        const char* type;
        const char* value;
        double lower, upper, step, page_increment;
        int digits;
        const char* settles;  // number_text of the settled value
    };
    const Case cases[] = {
        {"Number", "42", 1, 256, 1, 25.5, 0, "42"},
        {"Number", "3.7", 1, 256, 1, 25.5, 0, "4"},
        {"Number", "0", 0, 256, 1, 25.6, 0, "0"},
        {"Number", "-5", -5, 256, 1, 26.1, 0, "-5"},
        {"Number", "256", 1, 256, 1, 25.5, 0, "256"},
        {"Number", "1000", 1, 2001, 1, 200, 0, "1000"},
        {"Number", "1000000", 1, 2000001, 1, 200000, 0, "1e+06"},
        {"P100", "42", 0, 105, 5, 10.5, 0, "40"},
        {"P100", "-20", 0, 105, 5, 10.5, 0, "0"},
        {"P100", "150", 0, 105, 5, 10.5, 0, "100"},  // clamped to Max, not Max + Step
        {"P10", "5", 0, 15, 5, 10, 0, "5"},
        {"P11", "14", 0, 14, 3, 6, 0, "12"},
        {"Scaled", "250", 0, 10.5, 0.5, 1.05, 1, "250"},
        {"Bare", "5", 1, 2, 1, 2, 0, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        const model::value_type& t = *reg.find_type(c.type);
        model::slider_setup s = model::number_slider_setup(t, str(c.value));
        EXPECT_FLOAT_EQ(s.lower, c.lower);
        EXPECT_FLOAT_EQ(s.upper, c.upper);
        EXPECT_FLOAT_EQ(s.step, c.step);
        EXPECT_FLOAT_EQ(s.page_size, c.step);
        EXPECT_FLOAT_EQ(s.page_increment, c.page_increment);
        EXPECT_EQ(s.digits, c.digits);
        EXPECT_EQ(model::number_text(t, model::number_settle(s)), c.settles);
    }
}

TEST(Types, NumberDigits) {
    const std::pair<double, int> cases[] = {{1, 0},     {0.5, 1},  {0.25, 2}, {0.125, 3},
                                            {0.001, 3}, {0.07, 3}, {2, 0},    {0, 0}};
    for (auto [step, digits] : cases) {
        SCOPED_TRACE(step);
        EXPECT_EQ(model::number_digits(step), digits);
    }
}

// Snapping: nearest grid point (halfway goes up), one back past the top;
// a value on the grid, or no usable step, gives nothing to set.
TEST(Types, NumberSnap) {
    EXPECT_EQ(model::number_snap(1, 256, 1, 3.7), 4.0);
    EXPECT_EQ(model::number_snap(0, 105, 5, 42), 40.0);
    EXPECT_EQ(model::number_snap(0, 105, 5, 42.5), 45.0);
    EXPECT_EQ(model::number_snap(0, 14, 3, 14), 12.0);
    EXPECT_EQ(model::number_snap(0, 105, 5, 40), std::nullopt);
    EXPECT_EQ(model::number_snap(0, 105, 5, 40.01), std::nullopt);  // within step/100
    EXPECT_EQ(model::number_snap(0, 10, 0, 3), std::nullopt);
    EXPECT_EQ(model::number_snap(0, 10, 1, std::nan("")), std::nullopt);
    // A snapped value snaps to itself: the handler's second run changes nothing.
    double v = *model::number_snap(0.1, 1e9, 0.07, 123456.789);
    EXPECT_EQ(model::number_snap(0.1, 1e9, 0.07, v), std::nullopt);
}

}  // namespace
