// Helpers of the window's in-process tests: walks of the GTK widget tree
// (children, descendants of a type, a grid's cells, the dialog's buttons).
// The Defaults folder and start-up helpers are in folder.h.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "folder.h"

namespace window_test {

// A captured session whose registry holds the window's widgets.
struct gui_capture : capture {
    gui_capture();
};

// ---- Widget tree ----

std::vector<GtkWidget*> children(GtkWidget* container);
// Every descendant (depth first, in child order) that is of `type`.
std::vector<GtkWidget*> descendants(GtkWidget* root, GType type);
// The child of `grid` at (column, row), or nullptr.
GtkWidget* cell(GtkWidget* grid, int column, int row);
// The labels' texts of the dialog's action-area buttons, in order.
std::vector<std::string> button_labels(GtkWidget* dialog);
GtkWidget* button(GtkWidget* dialog, const std::string& label);
// Runs pending main-loop work (redraws, idle handlers) without blocking.
void drain_events();
// Runs the main loop until `done` holds or `timeout` passes; whether it held.
bool run_until(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The toolkit's warnings and criticals so far ("Domain: message"), noted by
// the log writer that the test main installs; tests may clear the list.
std::vector<std::string>& toolkit_warnings();
GLogWriterOutput note_toolkit_warnings(GLogLevelFlags level, const GLogField* fields,
                                       gsize n_fields, gpointer data);

}  // namespace window_test
