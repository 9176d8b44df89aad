// GTK 3 widgets of the built-in value types; see widgets.h.
//
// The Number slider: the arithmetic lives in the model (number_slider_setup,
// number_start, number_snap, number_text); here it is applied to a GtkAdjustment. A GTK 3
// adjustment clamps its value to upper − page size, where the older toolkit
// clamped to upper. So the adjustment gets page size 0 (it clamps to upper,
// and the grid and the snap keep their old bounds), and the range's fill
// level, restricted and not drawn, keeps the user's reach at the old
// upper − one step. An untouched slider starts from the stored value clamped
// into lower … the type's Max (upper when the type has no range) and snapped;
// see model::number_start.
//
// A stored value that a widget cannot show exactly (a string that is not
// UTF-8, a word under Number, an array under Boolean, "inf") is kept on the
// widget and read back unchanged until the user edits the widget; from then
// on what the widget holds counts. A value the widget can show goes through
// its read-back as ever (YES reads back Yes, 3.7 reads back 4).
#include "window/widgets.h"

#include <algorithm>
#include <cmath>

namespace window {
namespace {

constexpr const char* element_key = "varnicle-element";
constexpr const char* stored_key = "varnicle-stored-value";

double single(double x) { return static_cast<double>(static_cast<float>(x)); }

void release_value(gpointer p) { delete static_cast<plist::Value*>(p); }

// ---- Stored values that the widget cannot show ----

void forget_stored(gpointer, gpointer widget) {
    g_object_set_data(G_OBJECT(widget), stored_key, nullptr);
}

// Keeps `value` on `widget` until `source` (the widget, or its adjustment)
// emits `edited`, the signal of a change of the widget's content; nullptr
// for a widget the user cannot change. Call it once the widget is set up.
void keep_stored(GtkWidget* widget, const plist::Value& value, gpointer source,
                 const char* edited) {
    g_object_set_data_full(G_OBJECT(widget), stored_key, new plist::Value(value), release_value);
    if (source) g_signal_connect_object(source, edited, G_CALLBACK(forget_stored), widget, {});
}

const plist::Value* stored_value(GtkWidget* widget) {
    return static_cast<const plist::Value*>(g_object_get_data(G_OBJECT(widget), stored_key));
}

// Text as a label or an entry can show it: bytes that are not UTF-8 (a NUL
// among them) show as U+FFFD.
std::string showable(std::string_view text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string shown(valid);
    g_free(valid);
    return shown;
}

bool is_showable(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// ---- Boolean ----

GtkWidget* boolean_make(const model::value_type&, const plist::Value& value) {
    GtkWidget* button = gtk_check_button_new();
    // Any state but "false" shows active, a value that is not a boolean too.
    int state = model::parse_boolean(value);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), state != 0);
    if (state < 0) keep_stored(button, value, button, "toggled");
    return button;
}

plist::Value boolean_read(const model::value_type&, GtkWidget* widget) {
    if (!widget) return {};
    bool on = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
    return plist::Value::string(on ? "Yes" : "No");
}

// ---- WMColour and String: one-line entries ----

// An entry showing `text`; `exact` when reading that text back gives
// `stored`. When it does not, or the entry cannot hold the text byte for
// byte (not UTF-8, a NUL, more than the entry's 65,534 bytes), the entry
// keeps `stored`.
GtkWidget* entry_with(const std::string& text, const plist::Value& stored, bool exact) {
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), showable(text).c_str());
    gtk_editable_set_position(GTK_EDITABLE(entry), 0);
    if (!exact || gtk_entry_get_text(GTK_ENTRY(entry)) != text)
        keep_stored(entry, stored, entry, "changed");
    return entry;
}

GtkWidget* texture_make(const model::value_type&, const plist::Value& value) {
    return entry_with(plist::describe(value), value, true);  // the text form reads back equal
}

plist::Value texture_read(const model::value_type&, GtkWidget* widget) {
    if (!widget) return {};
    return plist::read_text(gtk_entry_get_text(GTK_ENTRY(widget))).value;
}

GtkWidget* string_make(const model::value_type&, const plist::Value& value) {
    // A value that is not a string shows its one-line text form.
    if (!value.is_string()) return entry_with(plist::describe(value), value, false);
    return entry_with(std::string(value.text()), value, true);
}

plist::Value string_read(const model::value_type&, GtkWidget* widget) {
    if (!widget) return {};
    return plist::Value::string(gtk_entry_get_text(GTK_ENTRY(widget)));
}

// ---- Array: a list that only shows the elements ----

GtkWidget* array_make(const model::value_type&, const plist::Value& value) {
    GtkWidget* list = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_SINGLE);
    if (!value.is_array()) {  // a string or dictionary shows no element
        keep_stored(list, value, nullptr, nullptr);
        return list;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        plist::Value element = value.at(i);
        std::string text =
            element.is_string() ? std::string(element.text()) : plist::describe(element);
        GtkWidget* label = gtk_label_new(showable(text).c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_widget_show(label);
        gtk_list_box_insert(GTK_LIST_BOX(list), label, -1);
        if (!element.is_string() || !is_showable(text)) {
            // Read back as itself, not as its text, so saving keeps it whole.
            GtkWidget* row = gtk_widget_get_parent(label);
            g_object_set_data_full(G_OBJECT(row), element_key, new plist::Value(element),
                                   release_value);
        }
    }
    return list;
}

plist::Value array_read(const model::value_type&, GtkWidget* widget) {
    if (!widget) return {};
    plist::Value result = plist::Value::array();
    for (int i = 0;; ++i) {
        GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(widget), i);
        if (!row) break;
        if (auto* kept =
                static_cast<plist::Value*>(g_object_get_data(G_OBJECT(row), element_key))) {
            result.append(*kept);
            continue;
        }
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(row));
        result.append(plist::Value::string(gtk_label_get_text(GTK_LABEL(label))));
    }
    return result;
}

// ---- StringList: a combo box of the type's own strings ----

GtkWidget* stringlist_make(const model::value_type& type, const plist::Value& value) {
    const model::string_list* strings = type.strings();
    // The built-in type has no strings; an empty "Strings" offers no choice
    // either, and a row without a widget keeps its stored value.
    if (!strings || strings->empty()) return nullptr;
    // The choices go into the model before the combo box gets it: a combo
    // box measures its rows again for every row added to its model, so
    // appending them one by one takes time quadratic in the list's length.
    // Nor does the button measure every row to fit the widest (at each size
    // request): it fits the choice it shows.
    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);  // text, id
    for (const std::string& s : *strings)
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, s.c_str(), -1);
    GtkWidget* combo = gtk_combo_box_text_new();
    gtk_combo_box_set_model(GTK_COMBO_BOX(combo), GTK_TREE_MODEL(store));
    g_object_unref(store);
    if (GtkWidget* view = gtk_bin_get_child(GTK_BIN(combo)); GTK_IS_CELL_VIEW(view))
        gtk_cell_view_set_fit_model(GTK_CELL_VIEW(view), FALSE);
    std::size_t chosen = model::stringlist_chosen_index(type, value).value_or(0);
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), static_cast<gint>(chosen));
    if (!model::stringlist_accepts(type, value)) keep_stored(combo, value, combo, "changed");
    return combo;
}

plist::Value stringlist_read(const model::value_type& type, GtkWidget* widget) {
    if (!widget) return {};
    const model::string_list* strings = type.strings();
    gint active = gtk_combo_box_get_active(GTK_COMBO_BOX(widget));
    if (!strings || active < 0 || static_cast<std::size_t>(active) >= strings->size()) return {};
    return plist::Value::string((*strings)[static_cast<std::size_t>(active)]);
}

// ---- Number: a horizontal slider ----

GtkWidget* number_make(const model::value_type& type, const plist::Value& value) {
    // A value the slider cannot hold starts it as an absent value would.
    bool holds = model::number_slider_holds(type, value);
    model::slider_setup s = model::number_slider_setup(type, holds ? value : plist::Value());
    GtkAdjustment* adj =
        gtk_adjustment_new(s.lower, s.lower, s.upper, s.step, s.page_increment, 0.0);
    g_signal_connect(adj, "value-changed", G_CALLBACK(number_snap_to_step), nullptr);
    GtkWidget* scale = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, adj);

    // The user reaches lower … upper − one step, as with the older toolkit.
    // (The range's own set_value obeys this limit too; the adjustment's
    // does not, so the start below goes through the adjustment.)
    gtk_range_set_fill_level(GTK_RANGE(scale), s.upper - s.page_size);
    gtk_range_set_restrict_to_fill_level(GTK_RANGE(scale), TRUE);
    gtk_range_set_show_fill_level(GTK_RANGE(scale), FALSE);

    gtk_adjustment_set_value(adj, model::number_start(s));
    number_snap_to_step(adj, nullptr);  // set_value is silent when nothing changed

    gtk_widget_set_size_request(scale, 150, 30);
    gtk_scale_set_digits(GTK_SCALE(scale), s.digits);
    gtk_scale_set_draw_value(GTK_SCALE(scale), TRUE);
    if (!holds) keep_stored(scale, value, adj, "value-changed");
    return scale;
}

plist::Value number_read(const model::value_type& type, GtkWidget* widget) {
    if (!widget) return {};
    return plist::Value::string(model::number_text(type, gtk_range_get_value(GTK_RANGE(widget))));
}

// Slots in the model's opaque-handle form.
template <GtkWidget* (*Make)(const model::value_type&, const plist::Value&)>
model::widget_handle make_slot(const model::value_type& type, const plist::Value& value) {
    return Make(type, value);
}
// A widget that keeps its stored value reads back a copy of it.
template <plist::Value (*Read)(const model::value_type&, GtkWidget*)>
plist::Value read_slot(const model::value_type& type, model::widget_handle widget) {
    auto* w = static_cast<GtkWidget*>(widget);
    if (const plist::Value* stored = w ? stored_value(w) : nullptr) return stored->deep_copy();
    return Read(type, w);
}

struct family {
    model::base_kind kind;
    model::make_widget_fn make;
    model::read_widget_fn read;
};

constexpr family families[] = {
    {model::base_kind::boolean, make_slot<boolean_make>, read_slot<boolean_read>},
    {model::base_kind::texture, make_slot<texture_make>, read_slot<texture_read>},
    {model::base_kind::array, make_slot<array_make>, read_slot<array_read>},
    {model::base_kind::string_list, make_slot<stringlist_make>, read_slot<stringlist_read>},
    {model::base_kind::number, make_slot<number_make>, read_slot<number_read>},
    {model::base_kind::string, make_slot<string_make>, read_slot<string_read>},
};

const family* family_of(model::base_kind kind) {
    for (const family& f : families)
        if (f.kind == kind) return &f;
    return nullptr;
}

}  // namespace

void number_snap_to_step(GtkAdjustment* adjustment, gpointer) {
    auto snapped = model::number_snap(
        gtk_adjustment_get_lower(adjustment), gtk_adjustment_get_upper(adjustment),
        gtk_adjustment_get_step_increment(adjustment), gtk_adjustment_get_value(adjustment));
    // The nested "value-changed" finds the value on the grid and stops.
    if (snapped) gtk_adjustment_set_value(adjustment, single(*snapped));
}

void install_widget_slots(model::type_registry& types) {
    for (const family& f : families) types.set_widget_slots(f.kind, f.make, f.read);
}

GtkWidget* make_widget(const model::value_type& type, const plist::Value& value) {
    const family* f = family_of(type.kind);
    return f ? static_cast<GtkWidget*>(f->make(type, value)) : nullptr;
}

plist::Value read_widget(const model::value_type& type, GtkWidget* widget) {
    const family* f = family_of(type.kind);
    return f ? f->read(type, widget) : plist::Value();
}

std::string widget_read_error(const model::value_type& type, GtkWidget* widget) {
    if (type.kind == model::base_kind::texture && widget && GTK_IS_ENTRY(widget)) {
        plist::Parsed parsed = plist::read_text(gtk_entry_get_text(GTK_ENTRY(widget)));
        if (!parsed) return parsed.error.message();
    }
    return {};
}

}  // namespace window
