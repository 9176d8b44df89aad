// The value types' widgets, built and read back through real GTK widgets:
// the Number slider's adjustment and what an untouched or dragged slider
// reads back, and the check button, entries, combo box and list.
#include "window/widgets.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <sstream>
#include <string>

#include "support.h"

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

// A check button, active for every state but false; reads back "Yes"/"No".
TEST(BooleanWidget, ShowsAndReadsBack) {
    struct Case {
        const char* value;
        bool active;
        const char* reads;
    };
    const Case cases[] = {{"YES", true, "Yes"},   {"y", true, "Yes"}, {"True", true, "Yes"},
                          {"no", false, "No"},    {"F", false, "No"}, {"FALSE", false, "No"},
                          {"maybe", true, "Yes"}, {"", true, "Yes"}};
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
// back the type's own text of the chosen string.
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
        {"(Left, Center, Right)", "Middle", 0, "Left"},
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
// that is not an array shows an empty list; an element that is not a string
// reads back as itself.
TEST(ArrayWidget, ShowsAndReadsBack) {
    struct Case {
        const char* value;
        std::vector<std::string> rows;
        const char* reads;
    };
    const Case cases[] = {
        {"(Main, Web, \"Mail box\")", {"Main", "Web", "Mail box"}, "(Main, Web, \"Mail box\")"},
        {"()", {}, "()"},
        {"solid", {}, "()"},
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

}  // namespace
