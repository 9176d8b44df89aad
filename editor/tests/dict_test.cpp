// Dictionary access: lookups that never insert, number readers that read like
// atoi/atof, and the numeric "Order" comparison.
#include "model/dict.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "test_support.h"

namespace {

using model_test::parse;

// Lookups give none, without a message, for no dictionary, a non-dictionary,
// or an absent key; a non-string value gives no text.
TEST(DictAccess, LookupsOnMissingThings) {
    plist::Value d = parse("{a = x; l = (1, 2); n = {};}");
    EXPECT_FALSE(model::dict_get(plist::Value(), "a"));
    EXPECT_FALSE(model::dict_get(plist::Value::string("a"), "a"));
    EXPECT_FALSE(model::dict_get(d, "b"));
    EXPECT_FALSE(model::dict_get(d, "A"));  // exact match only
    EXPECT_EQ(model::dict_get_string(d, "a").value_or("?"), "x");
    EXPECT_FALSE(model::dict_get_string(d, "l"));
    EXPECT_FALSE(model::dict_get_string(d, "n"));
    EXPECT_EQ(model::dict_get_int(d, "l", 7), 7);
}

// Numbers are read from the front of the text, as atoi and atof read them.
TEST(DictAccess, NumberReaders) {
    struct Case {
        const char* text;
        int as_int;
        double as_double;
    };
    const Case cases[] = {
        {"12abc", 12, 12},
        {"1.9", 1, 1.9},
        {"-3", -3, -3},
        {"  42", 42, 42},
        {"abc", 0, 0},
        {"", 0, 0},
        {"2.5e1", 2, 25},
        {"+7", 7, 7},
        {"99999999999999", 2147483647, 99999999999999.0},
        {"-99999999999999", -2147483647 - 1, -99999999999999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        plist::Value d = plist::Value::dictionary();
        model::dict_set_string(d, "Order", c.text);
        EXPECT_EQ(model::dict_get_int(d, "Order", 5), c.as_int);
        EXPECT_DOUBLE_EQ(model::dict_get_double(d, "Order", 5.5), c.as_double);
    }
    EXPECT_EQ(model::dict_get_int(plist::Value::dictionary(), "Order", 5), 5);
    EXPECT_DOUBLE_EQ(model::dict_get_double(plist::Value::dictionary(), "Min", 1.0), 1.0);
}

// A whole text is a number when nothing but blanks stands around the one
// number that atof reads from it.
TEST(DictAccess, WholeTextNumbers) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"42", 42},          {" -2.5 ", -2.5},        {"1e+39", 1e39},       {"0x10", 16},
        {"+7", 7},           {"12abc", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {" ", std::nullopt}, {"1 2", std::nullopt},   {"0,5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(model::text_to_number(c.text), c.number);
    }
    EXPECT_EQ(model::text_to_number(std::string_view("5\0x", 3)), std::nullopt);
}

// dict_set replaces an existing key and moves it to the end.
TEST(DictAccess, SetMovesKeyToEnd) {
    plist::Value d = parse("{a = 1; b = 2;}");
    EXPECT_TRUE(model::dict_set_string(d, "a", "3"));
    EXPECT_EQ(plist::describe(d), "{b = 2; a = 3;}");
    EXPECT_FALSE(model::dict_set(d, "c", plist::Value()));
    EXPECT_FALSE(model::dict_set_string(plist::Value::string("s"), "c", "x"));
    EXPECT_EQ(plist::describe(d), "{b = 2; a = 3;}");
}

TEST(DictAccess, ArrayGetString) {
    plist::Value a = parse("(x, (y), z)");
    EXPECT_EQ(model::array_get_string(a, 0).value_or("?"), "x");
    EXPECT_FALSE(model::array_get_string(a, 1));  // not a string
    EXPECT_EQ(model::array_get_string(a, 2).value_or("?"), "z");
    EXPECT_FALSE(model::array_get_string(a, 3));
    EXPECT_FALSE(model::array_get_string(a, -1));
    EXPECT_FALSE(model::array_get_string(plist::Value::string("x"), 0));
}

// "Order" compares as an integer; a missing one counts as 0.
TEST(DictAccess, CompareOrder) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"{Order = 10;}", "{Order = 9;}", 1},
        {"{Order = \"-1\";}", "{}", -1},
        {"{}", "{}", 0},
        {"{Order = x;}", "{Order = 0;}", 0},
        {"{Order = (1);}", "{Order = 1;}", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(model::compare_order(parse(c.a), parse(c.b)), c.expected);
    }
}

}  // namespace
