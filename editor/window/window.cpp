// The editor window, its handlers, review and save; see window.h.
#include "window/window.h"

#include <ostream>
#include <string>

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

// The value an entry's widget reads back, or none after its line on `err`.
plist::Value read_entry(model::editor& ed, const model::prop_entry& entry) {
    // `entry.type` is used without a test. The callers skip entries whose widget is null, and
    // build_group_table makes widgets only for entries that have a type.
    plist::Value now = entry.type->read_widget(*entry.type, entry.widget);
    if (!now) {
        std::string why = widget_read_error(*entry.type, static_cast<GtkWidget*>(entry.widget));
        ed.run.err << "Cannot read the value of " << entry.key.text()
                   << (why.empty() ? std::string(": no value") : ": " + why) << "\n";
    }
    return now;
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

}  // namespace

// ---- Building ----

GtkWidget* build_group_table(model::prop_group& group) {
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 2);

    int row = 0;
    for (model::prop_entry& entry : group.entries) {
        // Cleared before any test, so an entry without a type, a value or a maker ends with null.
        // review_group, save_changes and the code below all take null to mean that there is
        // nothing to read.
        entry.widget = nullptr;
        if (!entry.type) continue;  // takes no row

        std::string label_text(model::entry_label(entry));
        GtkWidget* label = gtk_label_new(label_text.c_str());
        table_put(grid, label, 0, row);
        gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
        gtk_label_set_yalign(GTK_LABEL(label), 0.5f);
        gtk_widget_show(label);

        // The stored value wins over the default. With neither, the row keeps its label but gets
        // no widget.
        const plist::Value& shown = entry.value ? entry.value : entry.default_value;
        if (shown && entry.type->make_widget)
            entry.widget = entry.type->make_widget(*entry.type, shown);
        if (auto* widget = static_cast<GtkWidget*>(entry.widget)) {
            table_put(grid, widget, 1, row);
            gtk_widget_show(widget);
            if (auto tip = model::entry_tooltip(entry))
                gtk_widget_set_tooltip_text(widget, std::string(*tip).c_str());
        }
        // Reached by every entry that has a type, with or without a widget. Of three entries whose
        // second has no type, the first takes row 0 and the third row 1.
        ++row;
    }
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
        gtk_widget_show(frame);
        gtk_container_set_border_width(GTK_CONTAINER(frame), 10);

        GtkWidget* page_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(frame), page_box);
        gtk_widget_show(page_box);
        // The grid is packed from the start and the description from the end, neither expanding,
        // so spare height gathers between them and the description stays at the bottom.
        gtk_box_pack_start(GTK_BOX(page_box), grid, FALSE, FALSE, 0);

        // A group without a "Description" string shows an empty foot.
        std::string description(model::group_meta_string(*group, "Description").value_or(""));
        GtkWidget* foot = gtk_label_new(description.c_str());
        gtk_box_pack_end(GTK_BOX(page_box), foot, FALSE, FALSE, 5);
        gtk_widget_show(foot);

        GtkWidget* tab = gtk_label_new(name.c_str());
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), frame, tab);
        // The key goes on the frame because the frame is the notebook's page, and so the widget
        // that "switch-page" hands to show_page_grid.
        g_object_set_data(G_OBJECT(frame), page_grid_key, grid);
    }
    // GTK makes the first page current while it is being appended, before this handler is
    // connected. No later signal announces that page, so its grid is shown by hand below. With no
    // groups there is no page 0 and nothing to show.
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
    // gtk_widget_destroyed writes null through the address it is given, possibly long after this
    // function has returned. That is why the variable is static and not a local.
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
    // The order matters: GTK refuses the default to a widget that cannot take it, and looks for
    // the window through the widget's parents. The button must have this flag and be packed into
    // the dialog before gtk_widget_grab_default runs.
    gtk_widget_set_can_default(save, TRUE);
    gtk_box_pack_start(GTK_BOX(area), save, TRUE, FALSE, 10);
    gtk_widget_grab_default(save);
    g_signal_connect(save, "clicked", G_CALLBACK(on_save_changes), &ed);
    gtk_widget_show(save);
    if (meta_mode) add_button(area, "Save Meta", G_CALLBACK(on_save_meta), &ed);
    add_button(area, "Exit (discard changes)", G_CALLBACK(quit_clicked), &ed);

    GtkWidget* notebook = build_notebook(ed);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_pack_start(GTK_BOX(content), notebook, TRUE, TRUE, 0);
    gtk_widget_show(notebook);
    return dialog;
}

GtkWidget* show_main_window(model::editor& ed, bool meta_mode) {
    GtkWidget* dialog = build_main_window(ed, meta_mode);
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

model::save_outcome save_changes(model::editor& ed) {
    for (const auto& group : ed.groups) {
        for (model::prop_entry& entry : group->entries) {
            if (!entry.widget) continue;
            plist::Value now = read_entry(ed, entry);
            if (!now || !changed(entry, now)) continue;  // unreadable: stored value stays
            // The dictionary and the entry take the new value together, before the file is
            // written. The next review then compares with the value just stored, and a later save
            // still calls save_defaults even if nothing was edited in between.
            ed.defaults.insert(entry.key, now);
            entry.value = now;
        }
    }
    model::save_outcome outcome = model::save_defaults(ed);
    if (!outcome.written)
        ed.run.err << "Save of " << outcome.path << " failed: " << outcome.why << "\n";
    ed.run.err << std::flush;
    return outcome;
}

void report_save_failure(GtkWidget* parent, const model::save_outcome& outcome) {
    if (outcome.written) return;
    // The dialog is not modal: this function returns at once and the dialog stays up until a
    // response. Path and reason are passed as arguments to "%s", so a percent sign in either is
    // shown as it is.
    GtkWidget* dialog = gtk_message_dialog_new(
        parent ? GTK_WINDOW(parent) : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
        GTK_BUTTONS_CLOSE, "Could not save %s", outcome.path.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "The file was not written: %s", outcome.why.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Varnicle");
    // Any response destroys the dialog, whether it comes from the Close button or from closing the
    // window.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

// ---- Handlers ----

void on_review(GtkButton*, gpointer data) { review(editor_of(data)); }

void on_save_changes(GtkButton* button, gpointer data) {
    model::save_outcome outcome = save_changes(editor_of(data));
    // The button sits inside the main dialog, so its toplevel is that dialog, which becomes the
    // parent of the error message.
    report_save_failure(gtk_widget_get_toplevel(GTK_WIDGET(button)), outcome);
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
