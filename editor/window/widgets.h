// The editing widgets of the built-in value types in GTK 3: a check button
// (Boolean), text entries (WMColour, String), a combo box (StringList types),
// a list (Array) and a horizontal slider (Number types). Start at
// `install_widget_slots`, which puts them into a session's type registry.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "model/types.h"

namespace window {

// Fills the make_widget / read_widget slots of the six built-in families in
// `types`; call it before the domain's types are derived, so that derived
// types copy the slots from their base. A widget made for a value that it
// cannot show exactly reads that value back until the user changes it.
void install_widget_slots(model::type_registry& types);

// Why a widget of `type` read back as none, in the reader's words
// ("LINE:COLUMN: what"); empty when there is nothing to say.
std::string widget_read_error(const model::value_type& type, GtkWidget* widget);

// The "value-changed" handler of every Number slider's adjustment: moves the
// value onto the grid lower + k·step (halfway goes up; one step back when the
// nearest point passes upper). `data` is not read.
void number_snap_to_step(GtkAdjustment* adjustment, gpointer data);

// The built-in families' operations, for tests that build one widget alone.
GtkWidget* make_widget(const model::value_type& type, const plist::Value& value);
plist::Value read_widget(const model::value_type& type, GtkWidget* widget);

}  // namespace window
