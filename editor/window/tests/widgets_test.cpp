// The value types' widgets, built and read back through real GTK widgets:
// the Number slider's adjustment and what an untouched or dragged slider
// reads back, and the check button, entries, combo box and list.
#include "window/widgets.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "test_support.h"

namespace {

using capture = window_test::gui_capture;

plist::Value parse(const std::string& text) {
    plist::Parsed p = plist::read_text(text);
    EXPECT_TRUE(p) << text << ": " << p.error.message();
    return p.value;
}

// The type `base` names, or one derived from it with `definition` (text).
const model::value_type& type_of(capture& cap, const char* base, const char* definition) {
    if (!definition) return *cap.run.types.find_type(base);
    EXPECT_TRUE(cap.run.types.derive_type(base, "Probe", parse(definition), cap.err))
        << cap.err.str();
    return *cap.run.types.find_type("Probe");
}

// A widget owned by the test (sunk, released at the end).
struct owned_widget {
    explicit owned_widget(GtkWidget* w) : widget(w) {
        if (w) g_object_ref_sink(w);
    }
    ~owned_widget() {
        if (widget) {
            gtk_widget_destroy(widget);
            g_object_unref(widget);
        }
    }
    GtkWidget* widget;
};

// What a widget reads back: its one-line text form, or <none>.
std::string read_text(const model::value_type& type, GtkWidget* w) {
    plist::Value v = window::read_widget(type, w);
    return v ? plist::describe(v) : "<none>";
}

// The text of the string a slider reads back.
std::string read_number(const model::value_type& type, GtkWidget* w) {
    plist::Value v = window::read_widget(type, w);
    EXPECT_TRUE(v.is_string());
    return std::string(v.text());
}

// An untouched Number slider: the adjustment holds lower, upper, step and
// page increment as the slider arithmetic gives them, shows `digits`
// decimals, and reads back the stored value clamped to the type's Max
// (upper without a range) and snapped to the grid. A user drag to the far
// end reaches upper − one step, as with the older toolkit, then snaps.
TEST(NumberSlider, AdjustmentAndReadBack) {
    struct Case {
        const char* definition;  // nullptr: the built-in "Number"
        const char* value;
        double lower, upper, step, page;
        int digits;
        const char* reads;
        const char* dragged_to_end;
    };
    const Case cases[] = {
        {nullptr, "42", 1, 256, 1, 25.5, 0, "42", "255"},
        {nullptr, "3.7", 1, 256, 1, 25.5, 0, "4", "255"},
        {nullptr, "256", 1, 256, 1, 25.5, 0, "256", "255"},
        {nullptr, "1000000", 1, 2000001, 1, 200000, 0, "1e+06", "2e+06"},
        {nullptr, "0", 0, 256, 1, 25.6, 0, "0", "255"},
        {nullptr, "-5", -5, 256, 1, 26.1, 0, "-5", "255"},
        {nullptr, "1000", 1, 2001, 1, 200, 0, "1000", "2000"},
        {"{Min = 0; Max = 100; Step = 5;}", "42", 0, 105, 5, 10.5, 0, "40", "100"},
        {"{Min = 0; Max = 100; Step = 5;}", "-20", 0, 105, 5, 10.5, 0, "0", "100"},
        // Above Max: clamped to Max, not to Max + Step.
        {"{Min = 0; Max = 100; Step = 5;}", "150", 0, 105, 5, 10.5, 0, "100", "100"},
        {"{Min = 0; Max = 10; Step = 5;}", "5", 0, 15, 5, 10, 0, "5", "10"},
        {"{Min = 0; Max = 11; Step = 3;}", "14", 0, 14, 3, 6, 0, "12", "12"},
        {"{Min = 0; Max = 1000; Step = 50; Scale = 100;}", "250", 0, 10.5, 0.5, 1.05, 1, "250",
         "1000"},
        {"{Type = Number;}", "5", 1, 2, 1, 2, 0, "2", "1"},
        {"{Min = 0; Max = 1; Step = 0.25;}", "0.3", 0, 1.25, 0.25, 0.5, 2, "0.25", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.definition ? c.definition : "Number") + " value " + c.value);
        capture cap;
        const model::value_type& type = type_of(cap, "Number", c.definition);
        plist::Value value = plist::Value::string(c.value);
        owned_widget slider(window::make_widget(type, value));
        ASSERT_TRUE(GTK_IS_SCALE(slider.widget));

        GtkAdjustment* adj = gtk_range_get_adjustment(GTK_RANGE(slider.widget));
        EXPECT_FLOAT_EQ(gtk_adjustment_get_lower(adj), c.lower);
        EXPECT_FLOAT_EQ(gtk_adjustment_get_upper(adj), c.upper);
        EXPECT_FLOAT_EQ(gtk_adjustment_get_step_increment(adj), c.step);
        EXPECT_FLOAT_EQ(gtk_adjustment_get_page_increment(adj), c.page);
        EXPECT_FLOAT_EQ(gtk_range_get_fill_level(GTK_RANGE(slider.widget)), c.upper - c.step);
        EXPECT_EQ(gtk_scale_get_digits(GTK_SCALE(slider.widget)), c.digits);
        EXPECT_TRUE(gtk_scale_get_draw_value(GTK_SCALE(slider.widget)));
        int w = 0, h = 0;
        gtk_widget_get_size_request(slider.widget, &w, &h);
        EXPECT_EQ(w, 150);
        EXPECT_EQ(h, 30);

        EXPECT_EQ(read_number(type, slider.widget), c.reads);
        // The model's arithmetic agrees.
        model::slider_setup s = model::number_slider_setup(type, value);
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_lower(adj), s.lower);
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(adj), s.upper);
        EXPECT_EQ(model::number_text(type, model::number_settle(s)), c.reads);

        gboolean handled = FALSE;
        g_signal_emit_by_name(slider.widget, "change-value", GTK_SCROLL_JUMP, 1e12, &handled);
        EXPECT_EQ(read_number(type, slider.widget), c.dragged_to_end);
    }
}

// Every value the slider keeps after a move lies on lower + k·step.
TEST(NumberSlider, MovesSnapToTheGrid) {
    struct Case {
        double moved_to;
        const char* reads;
    };
    const Case cases[] = {{42.4, "40"}, {42.5, "45"}, {99, "100"}, {1, "0"}, {-7, "0"}};
    capture cap;
    const model::value_type& type = type_of(cap, "Number", "{Min = 0; Max = 100; Step = 5;}");
    owned_widget slider(window::make_widget(type, plist::Value::string("50")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved_to);
        gtk_range_set_value(GTK_RANGE(slider.widget), c.moved_to);
        EXPECT_EQ(read_number(type, slider.widget), c.reads);
    }
}

// A check button, active for every state but false; reads back "Yes"/"No",
// and an untouched one holding a value that is not a boolean reads back
// that value.
TEST(BooleanWidget, ShowsAndReadsBack) {
    struct Case {
        const char* value;
        bool active;
        const char* reads;
    };
    const Case cases[] = {{"YES", true, "Yes"},     {"y", true, "Yes"}, {"True", true, "Yes"},
                          {"no", false, "No"},      {"F", false, "No"}, {"FALSE", false, "No"},
                          {"maybe", true, "maybe"}, {"", true, "\"\""}};
    capture cap;
    const model::value_type& type = type_of(cap, "Boolean", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        owned_widget button(window::make_widget(type, plist::Value::string(c.value)));
        ASSERT_TRUE(GTK_IS_CHECK_BUTTON(button.widget));
        EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(button.widget)), nullptr);
        EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button.widget)), c.active);
        EXPECT_EQ(read_text(type, button.widget), c.reads);
    }
    owned_widget button(window::make_widget(type, plist::Value::string("No")));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button.widget), TRUE);
    EXPECT_EQ(read_text(type, button.widget), "Yes");
}

// WMColour and String: one-line entries, cursor at the start. WMColour shows
// the one-line text form and reads back whatever the text describes, or
// nothing (with the reader's message) when it does not parse; String shows
// and reads the plain text.
TEST(EntryWidgets, ShowAndReadBack) {
    struct Case {
        const char* type;
        const char* value;   // property-list text
        const char* shows;   // entry text
        const char* edited;  // nullptr: untouched
        const char* reads;   // one-line form, or <none>
        const char* error;   // widget_read_error
    };
    const Case cases[] = {
        {"WMColour", "(solid, \"#203040\")", "(solid, \"#203040\")", nullptr,
         "(solid, \"#203040\")", ""},
        {"WMColour", "(solid, red)", "(solid, red)", "black", "black", ""},
        {"WMColour", "(solid, red)", "(solid, red)", "{a = b;}", "{a = b;}", ""},
        {"WMColour", "(solid, red)", "(solid, red)", "(solid, \"red", "<none>",
         "1:9: unterminated string"},
        {"String", "\"Sans Bold 10\"", "Sans Bold 10", nullptr, "\"Sans Bold 10\"", ""},
        {"String", "\"say \\\"hi\\\"\"", "say \"hi\"", nullptr, "\"say \\\"hi\\\"\"", ""},
        {"String", "x", "x", "  two  blanks ", "\"  two  blanks \"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        capture cap;
        const model::value_type& type = type_of(cap, c.type, nullptr);
        owned_widget entry(window::make_widget(type, parse(c.value)));
        ASSERT_TRUE(GTK_IS_ENTRY(entry.widget));
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry.widget)), c.shows);
        EXPECT_EQ(gtk_editable_get_position(GTK_EDITABLE(entry.widget)), 0);
        if (c.edited) gtk_entry_set_text(GTK_ENTRY(entry.widget), c.edited);
        EXPECT_EQ(read_text(type, entry.widget), c.reads);
        EXPECT_EQ(window::widget_read_error(type, entry.widget), c.error);
    }
}

// A combo box of the type's own strings with the value's string chosen (the
// last match ignoring case; the first string when none matches); it reads
// back the type's own text of the chosen string, and an untouched one
// showing a word that matches none reads back that word.
TEST(StringListWidget, ChoosesAndReadsBack) {
    struct Case {
        const char* strings;
        const char* value;
        int active;
        const char* reads;
    };
    const Case cases[] = {
        {"(Left, Center, Right)", "center", 1, "Center"},
        {"(Left, Center, Right)", "Right", 2, "Right"},
        {"(Left, Center, Right)", "Middle", 0, "Middle"},
        {"(on, ON)", "On", 1, "ON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.strings) + " " + c.value);
        capture cap;
        std::string definition = std::string("{Strings = ") + c.strings + ";}";
        const model::value_type& type = type_of(cap, "StringList", definition.c_str());
        owned_widget combo(window::make_widget(type, plist::Value::string(c.value)));
        ASSERT_TRUE(GTK_IS_COMBO_BOX_TEXT(combo.widget));
        EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo.widget)), c.active);
        EXPECT_EQ(read_text(type, combo.widget), c.reads);
    }
    capture cap;
    EXPECT_EQ(
        window::make_widget(*cap.run.types.find_type("StringList"), plist::Value::string("x")),
        nullptr);
    const model::value_type& empty = type_of(cap, "StringList", "{Strings = ();}");
    EXPECT_EQ(window::make_widget(empty, plist::Value::string("x")), nullptr);
}

// A list with one label row per element, read back in list order; a value
// that is not an array shows an empty list and reads back as itself; an
// element that is not a string reads back as itself.
TEST(ArrayWidget, ShowsAndReadsBack) {
    struct Case {
        const char* value;
        std::vector<std::string> rows;
        const char* reads;
    };
    const Case cases[] = {
        {"(Main, Web, \"Mail box\")", {"Main", "Web", "Mail box"}, "(Main, Web, \"Mail box\")"},
        {"()", {}, "()"},
        {"solid", {}, "solid"},
        {"(a, (b, c), {d = e;})", {"a", "(b, c)", "{d = e;}"}, "(a, (b, c), {d = e;})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        capture cap;
        const model::value_type& type = type_of(cap, "Array", nullptr);
        owned_widget list(window::make_widget(type, parse(c.value)));
        ASSERT_TRUE(GTK_IS_LIST_BOX(list.widget));
        std::vector<std::string> rows;
        for (GtkWidget* label : window_test::descendants(list.widget, GTK_TYPE_LABEL))
            rows.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(read_text(type, list.widget), c.reads);
    }
}

// What the user does to a widget: toggles a check button, types over an
// entry, chooses the third string, moves a slider to 7. A list offers no
// edit: false.
bool user_edit(GtkWidget* w) {
    if (GTK_IS_TOGGLE_BUTTON(w)) {
        GtkToggleButton* b = GTK_TOGGLE_BUTTON(w);
        gtk_toggle_button_set_active(b, !gtk_toggle_button_get_active(b));
    } else if (GTK_IS_ENTRY(w)) {
        gtk_entry_set_text(GTK_ENTRY(w), "edited");
    } else if (GTK_IS_COMBO_BOX(w)) {
        gtk_combo_box_set_active(GTK_COMBO_BOX(w), 2);
    } else if (GTK_IS_RANGE(w)) {
        gtk_range_set_value(GTK_RANGE(w), 7);
    } else {
        return false;
    }
    return true;
}

// What a widget shows: an entry's text, a list's labels joined by "|";
// nullopt for the others.
std::optional<std::string> shown_text(GtkWidget* w) {
    if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
    if (!GTK_IS_LIST_BOX(w)) return std::nullopt;
    std::string joined;
    for (GtkWidget* label : window_test::descendants(w, GTK_TYPE_LABEL))
        joined += std::string(joined.empty() ? "" : "|") + gtk_label_get_text(GTK_LABEL(label));
    return joined;
}

// A widget that cannot show its stored value exactly (bytes that are not
// UTF-8, a NUL, more than an entry holds, a value of another kind than its
// type, a number no slider holds) shows what it can, without a warning of
// the toolkit, and reads back the stored value byte for byte while it is
// untouched. Once the user changes it, what it holds counts.
TEST(UntouchedWidgets, ReadBackWhatTheyCannotShow) {
    const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
    const std::string long_text(70000, 'x');
    struct Case {
        const char* type;
        plist::Value value;
        std::optional<std::string> shows;  // nullopt: not checked
        const char* after_edit;            // one-line form; nullptr: no edit possible
    };
    const std::vector<Case> cases = {
        {"String", parse("\"J\\374rgen M\\374ller\""),
         "J" + replacement + "rgen M" + replacement + "ller", "edited"},
        {"String", parse("\"a\\000b\""), "a" + replacement + "b", "edited"},
        {"String", plist::Value::string(long_text), long_text.substr(0, 65534), "edited"},
        {"String", parse("{a = b;}"), "{a = b;}", "edited"},
        {"String", parse("(one, two)"), "(one, two)", "edited"},
        {"WMColour", parse("(tpixmap, \"/home/j\\374rgen/sky.xpm\")"),
         "(tpixmap, \"/home/j" + replacement + "rgen/sky.xpm\")", "edited"},
        {"Boolean", parse("(a, b)"), std::nullopt, "No"},
        {"Boolean", parse("maybe"), std::nullopt, "No"},
        {"Boolean", parse("{a = b;}"), std::nullopt, "No"},
        {"Align", parse("Middle"), std::nullopt, "Right"},
        {"Align", parse("(Left)"), std::nullopt, "Right"},
        {"Number", parse("(1, 2)"), std::nullopt, "7"},
        {"Number", parse("inf"), std::nullopt, "7"},
        {"Number", parse("-inf"), std::nullopt, "7"},
        {"Number", parse("nan"), std::nullopt, "7"},
        {"Number", parse("1e+39"), std::nullopt, "7"},
        {"Number", parse("-4e+38"), std::nullopt, "7"},
        {"Number", parse("abc"), std::nullopt, "7"},
        {"Percent", parse("inf"), std::nullopt, "5"},
        {"Percent", parse("\"\""), std::nullopt, "5"},
        {"Array", parse("solid"), "", nullptr},
        {"Array", parse("{a = b;}"), "", nullptr},
        {"Array", parse("(Main, \"J\\374rgen\", \"a\\000b\")"),
         "Main|J" + replacement + "rgen|a" + replacement + "b", nullptr},
    };
    capture cap;
    type_of(cap, "StringList", nullptr);
    ASSERT_TRUE(cap.run.types.derive_type("StringList", "Align",
                                          parse("{Strings = (Left, Center, Right);}"), cap.err));
    ASSERT_TRUE(cap.run.types.derive_type("Number", "Percent",
                                          parse("{Min = 0; Max = 100; Step = 5;}"), cap.err));
    for (const Case& c : cases) {
        std::string stored = plist::describe(c.value);
        SCOPED_TRACE(std::string(c.type) + " " + stored.substr(0, 60));
        const model::value_type& type = *cap.run.types.find_type(c.type);
        window_test::toolkit_warnings().clear();
        owned_widget w(window::make_widget(type, c.value));
        ASSERT_TRUE(w.widget);
        if (c.shows) {
            EXPECT_EQ(shown_text(w.widget), c.shows);
        }

        plist::Value untouched = window::read_widget(type, w.widget);
        EXPECT_TRUE(plist::equal(untouched, c.value)) << plist::describe(untouched);
        EXPECT_EQ(untouched.text(), c.value.text());  // bytes, NUL included
        EXPECT_FALSE(untouched.same(c.value));        // a new value, as every read-back

        EXPECT_EQ(user_edit(w.widget), c.after_edit != nullptr);
        if (c.after_edit) {
            EXPECT_EQ(read_text(type, w.widget), c.after_edit);
        }
        EXPECT_EQ(window_test::toolkit_warnings(), std::vector<std::string>{});
    }
}

// Under a comma-decimal locale a slider is set up and read back by the C
// rules; only its drawn value follows the user's locale.
TEST(NumberSlider, CommaDecimalLocale) {
    model_test::in_comma_locale comma;
    ASSERT_TRUE(comma.ok());
    struct Case {
        const char* definition;  // nullptr: the built-in "Number"
        const char* value;
        double step;
        int digits;
        const char* reads;
        const char* shows;
    };
    const Case cases[] = {
        {"{Min = 0; Max = 1; Step = 0.25;}", "0.75", 0.25, 2, "0.75", "0,75"},
        {"{Min = 0; Max = 10; Step = 0.5; Scale = 10;}", "2.5", 0.05, 2, "2.5", "0,25"},
        {nullptr, "3.5", 1, 0, "4", "4"},
        {nullptr, "-2.5", 1, 0, "-2.5", "-2"},
        {nullptr, "1e+06", 1, 0, "1e+06", "1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.definition ? c.definition : "Number") + " value " + c.value);
        capture cap;
        const model::value_type& type = type_of(cap, "Number", c.definition);
        owned_widget slider(window::make_widget(type, plist::Value::string(c.value)));
        ASSERT_TRUE(GTK_IS_SCALE(slider.widget));
        GtkAdjustment* adj = gtk_range_get_adjustment(GTK_RANGE(slider.widget));
        EXPECT_FLOAT_EQ(gtk_adjustment_get_step_increment(adj), c.step);
        EXPECT_EQ(gtk_scale_get_digits(GTK_SCALE(slider.widget)), c.digits);
        EXPECT_EQ(read_number(type, slider.widget), c.reads);
        PangoLayout* layout = gtk_scale_get_layout(GTK_SCALE(slider.widget));
        ASSERT_TRUE(layout);
        EXPECT_STREQ(pango_layout_get_text(layout), c.shows);
    }
}

}  // namespace
