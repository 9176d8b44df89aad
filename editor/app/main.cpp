// `Varnicle`, the defaults editor: initialises GTK 3 (which opens the display
// or ends the program with its own warning and status 1), takes out the
// older toolkit's options, reads the command line, runs start-up
// (startup.h), shows the window (window.h) and runs the main loop until the
// window is closed or "Exit (discard changes)" is pressed.
#include <gtk/gtk.h>

#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "window/widgets.h"
#include "window/window.h"

namespace {

// GTK 3's option parser takes a "--" out of the arguments, and stops taking
// its own options after it; the older toolkit did neither. While it parses,
// each "--" is this stand-in, known by its address, and comes back after.
char separator_stand_in[] = "varnicle-separator";

}  // namespace

int main(int argc, char** argv) {
    // A write past the file size limit fails with its error instead of
    // ending the program, so a failed save is reported and cleaned up.
    std::signal(SIGXFSZ, SIG_IGN);
    // An X11 program: never a Wayland session's compositor.
    gdk_set_allowed_backends("x11");
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--") argv[i] = separator_stand_in;
    gtk_init(&argc, &argv);
    window::hide_leader_from_restart();

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] == separator_stand_in ? "--" : argv[i]);
    app::strip_toolkit_options(args);

    model::session run(std::cout, std::cerr);
    window::install_widget_slots(run.types);

    app::command_line line;
    if (auto status = app::read_command_line(run, args, line)) return *status;

    app::startup started = app::start_editor(run, line);
    if (started.exit_status) return *started.exit_status;

    GtkWidget* dialog = window::show_main_window(*started.editor, line.meta_mode);
    for (const model::save_outcome& unwritten : started.unwritten)
        window::report_save_failure(dialog, unwritten);
    gtk_main();
    std::cout << std::flush;
    return 0;
}
