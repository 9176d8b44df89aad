// The editor window, its handlers, review and save; see window.h.
#include "window/window.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "window/widgets.h"

namespace window {
namespace {

// The cast is unchecked, so `data` must be the `&ed` that build_main_window passes when it
// connects the buttons. The handlers keep that address, so the editor has to outlive the window.
model::editor& editor_of(gpointer data) { return *static_cast<model::editor*>(data); }

// The older toolkit's table cell: expand and fill across, fill down.
void table_put(GtkWidget* grid, GtkWidget* child, int column, int row) {
    gtk_widget_set_hexpand(child, TRUE);
    gtk_widget_set_halign(child, GTK_ALIGN_FILL);
    gtk_widget_set_valign(child, GTK_ALIGN_FILL);
    gtk_grid_attach(GTK_GRID(grid), child, column, row, 1, 1);
}

// The packing expands without filling, so the button keeps its natural width in its share of the
// row. `data` reaches the handler as its last argument.
GtkWidget* add_button(GtkWidget* area, const char* label, GCallback handler, gpointer data) {
    GtkWidget* button = gtk_button_new_with_label(label);
    gtk_box_pack_start(GTK_BOX(area), button, TRUE, FALSE, 10);
    g_signal_connect(button, "clicked", handler, data);
    gtk_widget_show(button);
    return button;
}

// The value an entry's widget reads back, or none after its line on `err`
// ("Cannot read the value of KEY: why"), which `unread`, when given, also
// receives.
plist::Value read_entry(model::editor& ed, const model::prop_entry& entry,
                        std::vector<unread_value>* unread = nullptr) {
    plist::Value now = entry.type->read_widget(*entry.type, entry.widget);
    if (!now) {
        std::string why = widget_read_error(*entry.type, static_cast<GtkWidget*>(entry.widget));
        if (why.empty()) why = "no value";
        ed.run.err << "Cannot read the value of " << entry.key.text() << ": " << why << "\n";
        if (unread) unread->push_back({std::string(entry.key.text()), why});
    }
    return now;
}

// An error message dialog over `parent`, closed by its button.
void show_message(GtkWidget* parent, const std::string& primary, const std::string& secondary) {
    GtkWidget* dialog = gtk_message_dialog_new(parent ? GTK_WINDOW(parent) : nullptr,
                                               GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", primary.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Varnicle");
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

// An entry with no stored value counts as changed whatever its widget holds. A row that was filled
// from its default is therefore listed by review and stored by save even if nobody touched it.
bool changed(const model::prop_entry& entry, const plist::Value& now) {
    return !entry.value || !plist::equal(entry.value, now);
}

// GTK calls a "clicked" handler with the button and the data only, while on_quit takes its data
// third. This adapter puts the arguments in the places on_quit expects, with a null event.
gboolean quit_clicked(GtkButton* button, gpointer data) {
    return on_quit(GTK_WIDGET(button), nullptr, data);
}

constexpr const char* page_grid_key = "varnicle-page-grid";
constexpr const char* notebook_key = "varnicle-notebook";
constexpr const char* grid_rows_key = "varnicle-grid-rows";

// Pixels that a row of a page takes at the least (one line of a label and
// the rows' spacing); a page with more rows than fit cannot fit.
constexpr int least_row_height = 20;
// Rows of the hidden pages measured at start-up, at most: a fifth of a
// second or so.
constexpr int measured_rows_budget = 100;

// Longer row labels and group descriptions wrap, and tab labels end in an
// ellipsis past their width: no text may make the window wider than the
// screen.
constexpr std::size_t label_wrap_chars = 40;
constexpr std::size_t description_wrap_chars = 60;
constexpr std::size_t tab_label_chars = 24;

// Room left on the work area for the window manager's frame around the
// window (title bar and borders), which is not known before the window maps.
constexpr int frame_allowance_width = 16;
constexpr int frame_allowance_height = 48;

// Wraps `label` at `chars` characters when its text is longer (counted in
// bytes: never fewer than the characters, and no walk of text that may not
// be UTF-8). Its least width is then that of the lines: a wrapped label
// asked for its height alone (as a scrolled page asks) answers for its
// least width, which would otherwise be one word a line.
void wrap_long_label(GtkWidget* label, const std::string& text, std::size_t chars) {
    if (text.size() <= chars) return;
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_width_chars(GTK_LABEL(label), static_cast<int>(chars));
    gtk_label_set_max_width_chars(GTK_LABEL(label), static_cast<int>(chars));
}

// A page's grid stays hidden until its page is first on screen: GTK 3 works
// out the style and size of every shown widget before the window maps, which
// for a large domain costs seconds. Every widget exists from the start, so
// review and save read all of them all the same.
void show_page_grid(GtkNotebook*, GtkWidget* page, guint, gpointer) {
    // The grid hangs on the page under this key, put there by build_notebook. A page without it is
    // passed over, and showing a grid that is already visible changes nothing.
    if (auto* grid = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(page), page_grid_key)))
        gtk_widget_show(grid);
}

// The work area of the monitor that holds the pointer, where the window
// manager puts a new window; the whole screen when there is no monitor.
GdkRectangle work_area(GtkWidget* widget) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkMonitor* monitor = nullptr;
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
        if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
            int x = 0, y = 0;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            monitor = gdk_display_get_monitor_at_point(display, x, y);
        }
    }
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor) {
        gdk_monitor_get_workarea(monitor, &area);
    } else {
        GdkScreen* screen = gtk_widget_get_screen(widget);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        area.width = gdk_screen_get_width(screen);
        area.height = gdk_screen_get_height(screen);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    return area;
}

// Gives the dialog, before it maps, the size that shows every tab and the
// largest page, within the work area: measured with the pages' rows shown
// and the tabs unscrolled, which is what a visit of every page would ask
// for, so the window keeps this size as pages are visited.
//
// Measuring a page's rows costs at start-up what its first visit would
// (about 2 ms a row; for a large domain, seconds), so only the hidden pages
// whose rows could fit the work area's height are measured, smallest first,
// while their rows stay within a budget. A page whose rows cannot fit makes
// the window as tall as the work area allows; if a page left out is wider
// than the pages measured, it scrolls across.
void fit_to_work_area(GtkWidget* dialog) {
    GdkRectangle area = work_area(dialog);
    const int max_width = area.width - frame_allowance_width;
    const int max_height = area.height - frame_allowance_height;

    auto* notebook = static_cast<GtkNotebook*>(g_object_get_data(G_OBJECT(dialog), notebook_key));
    std::vector<std::pair<int, GtkWidget*>> hidden;  // rows, grid
    bool too_tall = false;
    for (int i = 0, n = notebook ? gtk_notebook_get_n_pages(notebook) : 0; i < n; ++i) {
        GtkWidget* page = gtk_notebook_get_nth_page(notebook, i);
        auto* grid = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(page), page_grid_key));
        if (!grid) continue;
        int rows = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(grid), grid_rows_key));
        if (gtk_widget_get_visible(grid)) continue;  // the first page: measured for the map anyway
        hidden.emplace_back(rows, grid);
    }
    std::stable_sort(hidden.begin(), hidden.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GtkWidget*> measured;
    int budget = measured_rows_budget;
    for (const auto& [rows, grid] : hidden) {
        if (static_cast<long>(rows) * least_row_height > max_height) {
            too_tall = true;
            continue;
        }
        if (rows > budget) continue;
        budget -= rows;
        gtk_widget_show(grid);
        measured.push_back(grid);
    }
    if (notebook) gtk_notebook_set_scrollable(notebook, FALSE);
    GtkRequisition natural{0, 0};
    gtk_widget_get_preferred_size(dialog, nullptr, &natural);
    if (notebook) gtk_notebook_set_scrollable(notebook, TRUE);
    for (GtkWidget* grid : measured) gtk_widget_hide(grid);

    int width = std::min(natural.width, max_width);
    int height = too_tall ? max_height : std::min(natural.height, max_height);
    gtk_window_set_default_size(GTK_WINDOW(dialog), std::max(width, 1), std::max(height, 1));
}

}  // namespace

// ---- Building ----

void hide_leader_from_restart() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* leader = gdk_display_get_default_group(display);
    if (!leader) return;
    XDeleteProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(leader), XA_WM_CLIENT_MACHINE);
}

GtkWidget* build_group_table(model::prop_group& group) {
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 2);

    int row = 0;
    for (model::prop_entry& entry : group.entries) {
        entry.widget = nullptr;
        if (!entry.type) continue;  // takes no row

        std::string label_text(model::entry_label(entry));
        GtkWidget* label = gtk_label_new(label_text.c_str());
        wrap_long_label(label, label_text, label_wrap_chars);
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_RIGHT);
        table_put(grid, label, 0, row);
        gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
        gtk_label_set_yalign(GTK_LABEL(label), 0.5f);
        gtk_widget_show(label);

        const plist::Value& shown = entry.value ? entry.value : entry.default_value;
        if (shown && entry.type->make_widget)
            entry.widget = entry.type->make_widget(*entry.type, shown);
        if (auto* widget = static_cast<GtkWidget*>(entry.widget)) {
            table_put(grid, widget, 1, row);
            gtk_widget_show(widget);
            if (auto tip = model::entry_tooltip(entry))
                gtk_widget_set_tooltip_text(widget, std::string(*tip).c_str());
        }
        ++row;
    }
    g_object_set_data(G_OBJECT(grid), grid_rows_key, GINT_TO_POINTER(row));
    return grid;
}

GtkWidget* build_notebook(model::editor& ed) {
    GtkWidget* notebook = gtk_notebook_new();
    gtk_container_set_border_width(GTK_CONTAINER(notebook), 5);
    gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
    gtk_notebook_set_tab_pos(GTK_NOTEBOOK(notebook), GTK_POS_RIGHT);

    for (const auto& group : ed.groups) {
        GtkWidget* grid = build_group_table(*group);
        std::string name(model::group_name(*group));
        GtkWidget* frame = gtk_frame_new(name.c_str());
        gtk_label_set_ellipsize(GTK_LABEL(gtk_frame_get_label_widget(GTK_FRAME(frame))),
                                PANGO_ELLIPSIZE_END);
        gtk_widget_show(frame);
        gtk_container_set_border_width(GTK_CONTAINER(frame), 10);

        // The page scrolls when it is larger than the window, which the
        // screen bounds; it asks for its whole size, which the window gets
        // when the screen has room.
        GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
        GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(scroller);
        gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_propagate_natural_width(scrolled, TRUE);
        gtk_scrolled_window_set_propagate_natural_height(scrolled, TRUE);
        gtk_container_add(GTK_CONTAINER(frame), scroller);
        gtk_widget_show(scroller);

        GtkWidget* page_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(scroller), page_box);  // inside a viewport
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(gtk_bin_get_child(GTK_BIN(scroller))),
                                     GTK_SHADOW_NONE);
        gtk_widget_show(page_box);
        gtk_box_pack_start(GTK_BOX(page_box), grid, FALSE, FALSE, 0);

        // A group without a "Description" string shows an empty foot.
        std::string description(model::group_meta_string(*group, "Description").value_or(""));
        GtkWidget* foot = gtk_label_new(description.c_str());
        wrap_long_label(foot, description, description_wrap_chars);
        gtk_box_pack_end(GTK_BOX(page_box), foot, FALSE, FALSE, 5);
        gtk_widget_show(foot);

        GtkWidget* tab = gtk_label_new(name.c_str());
        if (name.size() > tab_label_chars) {  // bytes, as for the row labels
            gtk_label_set_ellipsize(GTK_LABEL(tab), PANGO_ELLIPSIZE_END);
            gtk_label_set_width_chars(GTK_LABEL(tab), static_cast<int>(tab_label_chars));
            gtk_label_set_max_width_chars(GTK_LABEL(tab), static_cast<int>(tab_label_chars));
        }
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), frame, tab);
        g_object_set_data(G_OBJECT(frame), page_grid_key, grid);
    }
    g_signal_connect(notebook, "switch-page", G_CALLBACK(show_page_grid), nullptr);
    if (GtkWidget* first = gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 0))
        show_page_grid(GTK_NOTEBOOK(notebook), first, 0, nullptr);
    gtk_widget_show(notebook);
    return notebook;
}

GtkWidget* build_main_window(model::editor& ed, bool meta_mode) {
    // Cleared by the toolkit if the dialog is ever destroyed.
    static GtkWidget* dialog = nullptr;
    dialog = gtk_dialog_new();
    g_signal_connect(dialog, "destroy", G_CALLBACK(gtk_widget_destroyed), &dialog);
    g_signal_connect(dialog, "delete-event", G_CALLBACK(on_quit), &ed);

    std::string title = "Varnicle - " + ed.domain;
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 0);

    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* area = gtk_dialog_get_action_area(GTK_DIALOG(dialog));
    G_GNUC_END_IGNORE_DEPRECATIONS
    // Each button in an equal share of the row, as expand-without-fill gave.
    gtk_button_box_set_layout(GTK_BUTTON_BOX(area), GTK_BUTTONBOX_SPREAD);

    add_button(area, "Review Changes", G_CALLBACK(on_review), &ed);
    GtkWidget* save = gtk_button_new_with_label("Save Changes");
    gtk_widget_set_can_default(save, TRUE);
    gtk_box_pack_start(GTK_BOX(area), save, TRUE, FALSE, 10);
    gtk_widget_grab_default(save);
    g_signal_connect(save, "clicked", G_CALLBACK(on_save_changes), &ed);
    gtk_widget_show(save);
    if (meta_mode) add_button(area, "Save Meta", G_CALLBACK(on_save_meta), &ed);
    add_button(area, "Exit (discard changes)", G_CALLBACK(quit_clicked), &ed);

    GtkWidget* notebook = build_notebook(ed);
    g_object_set_data(G_OBJECT(dialog), notebook_key, notebook);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_pack_start(GTK_BOX(content), notebook, TRUE, TRUE, 0);
    gtk_widget_show(notebook);
    return dialog;
}

GtkWidget* show_main_window(model::editor& ed, bool meta_mode) {
    GtkWidget* dialog = build_main_window(ed, meta_mode);
    fit_to_work_area(dialog);
    gtk_widget_show(dialog);
    return dialog;
}

// ---- Review and save ----

int review_group(model::editor& ed, model::prop_group& group) {
    // Changes no entry, so repeated reviews print the same lines until the widgets change or a
    // save stores their values. Unreadable widgets are not counted.
    int count = 0;
    for (const model::prop_entry& entry : group.entries) {
        if (!entry.widget) continue;
        plist::Value now = read_entry(ed, entry);
        if (!now || !changed(entry, now)) continue;
        ++count;
        ed.run.out << entry.key.text() << ": "
                   << (entry.value ? plist::describe(entry.value) : std::string("\"\"")) << " -> "
                   << plist::describe(now) << "\n";
    }
    return count;
}

void review(model::editor& ed) {
    int total = 0;
    // The sum decides only whether the closing rule is printed. A review that met nothing but
    // unreadable widgets prints no rule.
    for (const auto& group : ed.groups) total += review_group(ed, *group);
    if (total != 0) ed.run.out << "----------------------\n";
    ed.run.out << std::flush;
    ed.run.err << std::flush;
}

save_report save_changes(model::editor& ed) {
    save_report report;
    for (const auto& group : ed.groups) {
        for (model::prop_entry& entry : group->entries) {
            if (!entry.widget) continue;
            plist::Value now = read_entry(ed, entry, &report.unread);
            if (!now || !changed(entry, now)) continue;  // unreadable: stored value stays
            ed.defaults.insert(entry.key, now);
            entry.value = now;
        }
    }
    report.file = model::save_defaults(ed);  // an unwritten file is reported there
    ed.run.err << std::flush;
    return report;
}

void report_save_failure(GtkWidget* parent, const model::save_outcome& outcome) {
    if (outcome.written) return;
    show_message(parent, "Could not save " + outcome.path,
                 "The file was not written: " + outcome.why);
}

void report_unsaved_values(GtkWidget* parent, const std::vector<unread_value>& unread) {
    if (unread.empty()) return;
    std::string keys, reasons;
    for (const unread_value& u : unread) {
        keys += (keys.empty() ? "" : ", ") + u.key;
        reasons += u.key + ": " + u.why + "\n";
    }
    show_message(parent, "Not saved: " + keys,
                 reasons + "These texts do not read as values; the file keeps the stored ones.");
}

// ---- Handlers ----

void on_review(GtkButton*, gpointer data) { review(editor_of(data)); }

void on_save_changes(GtkButton* button, gpointer data) {
    save_report report = save_changes(editor_of(data));
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(button));
    report_unsaved_values(top, report.unread);
    report_save_failure(top, report.file);
}

void on_save_meta(GtkButton* button, gpointer data) {
    model::save_outcome outcome;
    // `outcome` is looked at only when save_meta returns true; after false no dialog appears.
    if (model::save_meta(editor_of(data), &outcome))
        report_save_failure(gtk_widget_get_toplevel(GTK_WIDGET(button)), outcome);
}

gboolean on_quit(GtkWidget*, GdkEvent*, gpointer) {
    // Nothing is stored here, so edits still held only by the widgets are dropped when the program
    // ends.
    gtk_main_quit();
    return TRUE;
}

}  // namespace window
