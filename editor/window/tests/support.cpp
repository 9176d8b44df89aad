// Helpers of the window's tests; see support.h.
#include "support.h"

#include <gtest/gtest.h>

#include <string_view>

#include "window/widgets.h"

namespace window_test {

gui_capture::gui_capture() { window::install_widget_slots(run.types); }

std::vector<GtkWidget*> children(GtkWidget* container) {
    std::vector<GtkWidget*> result;
    // A widget that holds no others gives an empty list, which ends the recursion of collect().
    if (!GTK_IS_CONTAINER(container)) return result;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* l = list; l; l = l->next) result.push_back(GTK_WIDGET(l->data));
    // Frees the list cells only; the widgets still belong to the container, and the result holds
    // no references to them.
    g_list_free(list);
    return result;
}

namespace {
void collect(GtkWidget* w, GType type, std::vector<GtkWidget*>& out) {
    for (GtkWidget* c : children(w)) {
        // A match goes in before its own descendants, and the walk continues below it; the root
        // itself is not tested.
        if (G_TYPE_CHECK_INSTANCE_TYPE(c, type)) out.push_back(c);
        collect(c, type, out);
    }
}
}  // namespace

std::vector<GtkWidget*> descendants(GtkWidget* root, GType type) {
    std::vector<GtkWidget*> out;
    collect(root, type, out);
    return out;
}

GtkWidget* cell(GtkWidget* grid, int column, int row) {
    return gtk_grid_get_child_at(GTK_GRID(grid), column, row);
}

std::vector<std::string> button_labels(GtkWidget* dialog) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* area = gtk_dialog_get_action_area(GTK_DIALOG(dialog));
    G_GNUC_END_IGNORE_DEPRECATIONS
    std::vector<std::string> labels;
    for (GtkWidget* b : children(area))
        if (GTK_IS_BUTTON(b)) labels.emplace_back(gtk_button_get_label(GTK_BUTTON(b)));
    return labels;
}

GtkWidget* button(GtkWidget* dialog, const std::string& label) {
    // A button without label text gives null and is skipped.
    for (GtkWidget* b : descendants(dialog, GTK_TYPE_BUTTON))
        if (const char* l = gtk_button_get_label(GTK_BUTTON(b)); l && label == l) return b;
    // Marks the test failed without stopping it, so the caller still gets the null.
    ADD_FAILURE() << "no button " << label;
    return nullptr;
}

void drain_events() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

std::vector<std::string>& toolkit_warnings() {
    static std::vector<std::string> lines;
    return lines;
}

GLogWriterOutput note_toolkit_warnings(GLogLevelFlags level, const GLogField* fields,
                                       gsize n_fields, gpointer data) {
    // A mask, since `level` can carry flag bits besides the severity.
    if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
        std::string domain, message;
        for (gsize i = 0; i < n_fields; ++i) {
            std::string_view key = fields[i].key;
            // A negative length marks a NUL-terminated string; other values may lack the
            // terminator the conversions below need.
            if (fields[i].length >= 0) continue;  // only the text fields
            if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
            if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
        }
        toolkit_warnings().push_back(domain + ": " + message);
    }
    // Passed on, so noted messages are still logged as usual.
    return g_log_writer_default(level, fields, n_fields, data);
}

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    bool timed_out = false;
    // Besides setting the flag, the timer wakes the blocking iteration below, which could
    // otherwise wait forever.
    guint guard = g_timeout_add(
        static_cast<guint>(timeout.count()),
        +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out);
    while (!done() && !timed_out) g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has removed itself; one still pending must go, because it points to the
    // local flag.
    if (!timed_out) g_source_remove(guard);
    // Asked once more, so a condition met in the very iteration that timed out still counts.
    return done();
}

}  // namespace window_test
