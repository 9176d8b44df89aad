// The editor's window in GTK 3: a dialog whose content area holds a notebook
// with one page per group (a frame holding, in an area that scrolls, the
// group's grid of rows and its description at the foot) and whose action
// area holds "Review Changes",
// "Save Changes" (the default button), "Save Meta" (meta mode only) and
// "Exit (discard changes)". Start at `show_main_window`; the buttons'
// handlers and the review and save behind them follow.
//
// Every handler receives the `editor` record as its data. The window is never
// rebuilt; each entry's `widget` stays valid while the window exists.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "model/files.h"
#include "model/model.h"

namespace window {

// Takes WM_CLIENT_MACHINE off the toolkit's hidden leader window, which
// also carries WM_COMMAND: a workspace saver restarts a window that carries
// both, and the leader's command would come back as a wrong command line.
// Call once after gtk_init.
void hide_leader_from_restart();

// Builds the window and shows it within the work area of the screen (every
// tab and the largest page when they fit; a larger page scrolls); returns
// the dialog.
GtkWidget* show_main_window(model::editor& ed, bool meta_mode);

// The dialog with every child shown, the dialog itself not yet.
GtkWidget* build_main_window(model::editor& ed, bool meta_mode);

// The notebook with one page per group, in `groups` order.
GtkWidget* build_notebook(model::editor& ed);

// The grid of one group: one row per entry that has a type (an entry without
// one takes no row, so no gap shows); sets every entry's `widget`. The rows
// are shown, the grid itself not: the notebook shows it with its page.
GtkWidget* build_group_table(model::prop_group& group);

// ---- Handlers (GTK signatures; `data` is the model::editor) ----

void on_review(GtkButton* button, gpointer data);
void on_save_changes(GtkButton* button, gpointer data);
void on_save_meta(GtkButton* button, gpointer data);
// Ends the main loop; TRUE keeps the toolkit from destroying the dialog on
// "delete-event". Also connected to "clicked" of the exit button.
gboolean on_quit(GtkWidget* widget, GdkEvent* event, gpointer data);

// ---- Review and save ----

// Prints "%s: %s -> %s\n" on the session's output for every entry of the
// group whose widget reads back other than its value (`""` for an absent
// value); returns the number of lines. A widget that reads back as nothing
// is reported on the error stream with the reader's message instead.
int review_group(model::editor& ed, model::prop_group& group);

// Every group's review lines, then 22 dashes when there was at least one.
void review(model::editor& ed);

// An entry whose widget did not read back as a value, and the reader's words.
struct unread_value {
    std::string key;
    std::string why;
};

// What "Save Changes" did: the defaults file's save, and the entries left
// unsaved because their widgets did not read back.
struct save_report {
    model::save_outcome file;
    std::vector<unread_value> unread;
};

// Stores every changed value into the defaults dictionary and into its
// entry, then saves the defaults file (the first save of the run through a
// ".bak" copy), also when nothing changed. An entry whose widget reads back
// as nothing is reported ("Cannot read the value of KEY: why") and keeps its
// stored value. A save that did not write the file is also reported on the
// error stream ("Save of PATH failed: REASON").
save_report save_changes(model::editor& ed);

// When `outcome` did not write its file: a message dialog over `parent`
// naming the file and the reason. Does nothing for a written file.
void report_save_failure(GtkWidget* parent, const model::save_outcome& outcome);

// When values were left unsaved: a message dialog over `parent` naming each
// key and why. Does nothing when `unread` is empty.
void report_unsaved_values(GtkWidget* parent, const std::vector<unread_value>& unread);

}  // namespace window
