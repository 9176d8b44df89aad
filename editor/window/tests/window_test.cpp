// The editor window built in-process from a fixture Defaults folder: its
// buttons, notebook, pages and rows, and the review, save, "Save Meta" and
// quit handlers driven by "clicked" (standard output, standard error, the
// files written and the failure dialog).
#include "window/window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "proplist/plist.h"
#include "support.h"

namespace {

using namespace window_test;

const char* const probe_defaults = R"({
    Title = (solid, "#203040");
    Font = "Sans 10";
    Fancy = x;
    Clock = YES;
    Align = center;
    Volume = 42;
    Desks = (One, Two);
}
)";

const char* const probe_meta = R"({
    Types = {
        Align = {Type = StringList; Strings = (Left, Center, Right);};
        Percent = {Type = Number; Min = 0; Max = 100; Step = 5;};
    };
    Groups = {
        Looks = {Description = "How it looks"; Help = None; Order = 1;};
        Sound = {Description = "What it sounds like"; Help = None; Order = 2;};
    };
    MetaProperties = {
        Title = {Name = "Title texture"; Group = Looks; Order = 1; Type = WMColour;
                 Description = "Title bar texture"; Help = None;};
        Font = {Name = Font; Group = Looks; Order = 2; Type = String; Description = None;
                Help = None;};
        Fancy = {Name = Fancy; Group = Looks; Order = 3; Type = Fancy; Description = None;
                 Help = None;};
        Clock = {Name = "Show clock"; Group = Looks; Order = 4; Type = Boolean;
                 Description = none; Help = None;};
        Align = {Name = Alignment; Group = Looks; Order = 5; Type = Align;
                 Description = "Where the title stands"; Help = None;};
        Volume = {Name = Volume; Group = Sound; Order = 1; Type = Percent;
                  Description = Loudness; Help = None;};
        Desks = {Name = Desks; Group = Sound; Order = 2; Type = Array; Description = None;
                 Help = None;};
        Theme = {Group = Sound; Order = 3; Type = String; Default = Blue; Description = None;
                 Help = None;};
    };
}
)";

// The window of the fixture domain "Probe", built but not shown.
class ProbeWindow : public ::testing::Test {
protected:
    void open(bool meta_mode) {
        folder.write("Probe", probe_defaults);
        folder.write("Varnicle-Probe", probe_meta);
        started = start(cap, "Probe", meta_mode);
        ASSERT_TRUE(started.editor) << cap.err.str();
        ASSERT_EQ(cap.out.str(), "Warning: Unknown type Fancy\n");
        ASSERT_EQ(cap.err.str(), "");
        dialog = window::build_main_window(*started.editor, meta_mode);
        clear_output();
    }
    void TearDown() override {
        if (dialog) gtk_widget_destroy(dialog);
        drain_events();
    }
    void clear_output() {
        cap.out.str("");
        cap.err.str("");
    }
    void click(const std::string& label) { gtk_button_clicked(GTK_BUTTON(button(dialog, label))); }

    GtkWidget* notebook() { return descendants(dialog, GTK_TYPE_NOTEBOOK).at(0); }
    GtkWidget* page(int n) { return gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook()), n); }
    GtkWidget* grid(int n) { return descendants(page(n), GTK_TYPE_GRID).at(0); }
    GtkWidget* widget_at(int page_index, int row) { return cell(grid(page_index), 1, row); }

    // Message dialogs now open, as "primary | secondary" texts.
    std::vector<std::string> message_dialogs() {
        std::vector<std::string> texts;
        GList* tops = gtk_window_list_toplevels();
        for (GList* l = tops; l; l = l->next) {
            if (!GTK_IS_MESSAGE_DIALOG(l->data)) continue;
            gchar *text = nullptr, *secondary = nullptr;
            g_object_get(l->data, "text", &text, "secondary-text", &secondary, nullptr);
            texts.push_back(std::string(text ? text : "") + " | " + (secondary ? secondary : ""));
            g_free(text);
            g_free(secondary);
        }
        g_list_free(tops);
        return texts;
    }

    // The first save of `path`, a folder that is neither copied nor
    // replaced: the backup's line and the save's on standard error, and one
    // message dialog naming the file.
    void expect_first_save_failed(const std::string& path) {
        EXPECT_EQ(
            cap.err.str().rfind(
                "Backup " + path + " to " + path + ".bak failed\nSave of " + path + " failed: ", 0),
            0u)
            << cap.err.str();
        std::vector<std::string> dialogs = message_dialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].rfind("Could not save " + path + " | The file was not written: ", 0),
                  0u)
            << dialogs[0];
    }

    domain_folder folder;
    gui_capture cap;
    app::startup started;
    GtkWidget* dialog = nullptr;
};

// The buttons stand in their order, "Save Meta" third and only in meta mode,
// and "Save Changes" is the dialog's default button.
TEST_F(ProbeWindow, ButtonsAndTitle) {
    for (bool meta_mode : {false, true}) {
        SCOPED_TRACE(meta_mode);
        if (dialog) gtk_widget_destroy(dialog);
        dialog = nullptr;
        folder.write("Probe", probe_defaults);
        gui_capture fresh;
        app::startup s = start(fresh, "Probe", meta_mode);
        ASSERT_TRUE(s.editor);
        dialog = window::build_main_window(*s.editor, meta_mode);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Varnicle - Probe");
        std::vector<std::string> expected = {"Review Changes", "Save Changes",
                                             "Exit (discard changes)"};
        if (meta_mode) expected.insert(expected.begin() + 2, "Save Meta");
        EXPECT_EQ(button_labels(dialog), expected);
        GtkWidget* save = button(dialog, "Save Changes");
        EXPECT_TRUE(gtk_widget_get_can_default(save));
        EXPECT_TRUE(gtk_widget_has_default(save));
        gtk_widget_destroy(dialog);
        dialog = nullptr;
        started = std::move(s);  // keeps the editor alive until the test ends
    }
}

// One page per group in "Order": a frame named by the group holding, in a
// scrolled area, its grid at the top and its description at the foot; tabs
// scroll, on the right.
TEST_F(ProbeWindow, NotebookPages) {
    open(false);
    GtkNotebook* nb = GTK_NOTEBOOK(notebook());
    EXPECT_TRUE(gtk_notebook_get_scrollable(nb));
    EXPECT_EQ(gtk_notebook_get_tab_pos(nb), GTK_POS_RIGHT);
    EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(nb)), 5u);
    ASSERT_EQ(gtk_notebook_get_n_pages(nb), 2);

    const char* names[] = {"Looks", "Sound"};
    const char* descriptions[] = {"How it looks", "What it sounds like"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        GtkWidget* frame = page(i);
        ASSERT_TRUE(GTK_IS_FRAME(frame));
        EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(frame)), names[i]);
        EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(frame)), 10u);
        EXPECT_STREQ(gtk_notebook_get_tab_label_text(nb, frame), names[i]);

        GtkWidget* scroller = gtk_bin_get_child(GTK_BIN(frame));
        ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scroller));
        GtkWidget* box = descendants(scroller, GTK_TYPE_BOX).at(0);
        std::vector<GtkWidget*> parts = children(box);
        ASSERT_EQ(parts.size(), 2u);
        gboolean expand, fill;
        guint padding;
        GtkPackType pack;
        EXPECT_TRUE(GTK_IS_GRID(parts[0]));
        gtk_box_query_child_packing(GTK_BOX(box), parts[0], &expand, &fill, &padding, &pack);
        EXPECT_EQ(pack, GTK_PACK_START);
        ASSERT_TRUE(GTK_IS_LABEL(parts[1]));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(parts[1])), descriptions[i]);
        gtk_box_query_child_packing(GTK_BOX(box), parts[1], &expand, &fill, &padding, &pack);
        EXPECT_EQ(pack, GTK_PACK_END);
        EXPECT_EQ(padding, 5u);
        EXPECT_EQ(gtk_grid_get_row_spacing(GTK_GRID(parts[0])), 4u);
        EXPECT_EQ(gtk_grid_get_column_spacing(GTK_GRID(parts[0])), 2u);
    }
}

// A page's rows show once their page does; the first page's from the start.
TEST_F(ProbeWindow, PageRowsShowWithTheirPage) {
    open(false);
    EXPECT_TRUE(gtk_widget_get_visible(grid(0)));
    EXPECT_FALSE(gtk_widget_get_visible(grid(1)));
    EXPECT_TRUE(gtk_widget_get_visible(widget_at(1, 0)));  // built and shown inside
    gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook()), 1);
    EXPECT_TRUE(gtk_widget_get_visible(grid(1)));
}

// One row per entry of a registered type, in "Order": a right-aligned label
// ("Name", else the key) and the type's widget with the "Description" as its
// tooltip unless it is exactly "None". The entry of the unknown type takes
// no row, so the next one moves up.
TEST_F(ProbeWindow, RowsLabelsAndTooltips) {
    open(false);
    struct Row {
        int page, row;
        const char* label;
        GType widget_type;
        const char* tooltip;  // nullptr: none
    };
    const Row rows[] = {
        {0, 0, "Title texture", GTK_TYPE_ENTRY, "Title bar texture"},
        {0, 1, "Font", GTK_TYPE_ENTRY, nullptr},
        {0, 2, "Show clock", GTK_TYPE_CHECK_BUTTON, "none"},
        {0, 3, "Alignment", GTK_TYPE_COMBO_BOX_TEXT, "Where the title stands"},
        {1, 0, "Volume", GTK_TYPE_SCALE, "Loudness"},
        {1, 1, "Desks", GTK_TYPE_LIST_BOX, nullptr},
        {1, 2, "Theme", GTK_TYPE_ENTRY, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        GtkWidget* label = cell(grid(r.page), 0, r.row);
        ASSERT_TRUE(GTK_IS_LABEL(label));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), r.label);
        EXPECT_FLOAT_EQ(gtk_label_get_xalign(GTK_LABEL(label)), 1.0f);
        EXPECT_FLOAT_EQ(gtk_label_get_yalign(GTK_LABEL(label)), 0.5f);
        GtkWidget* w = widget_at(r.page, r.row);
        ASSERT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(w, r.widget_type));
        EXPECT_TRUE(gtk_widget_get_hexpand(w));
        gchar* tip = gtk_widget_get_tooltip_text(w);
        EXPECT_EQ(tip ? std::string(tip) : "<none>", r.tooltip ? r.tooltip : "<none>");
        g_free(tip);
    }
    EXPECT_EQ(cell(grid(0), 0, 4), nullptr);
    EXPECT_EQ(cell(grid(1), 0, 3), nullptr);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(widget_at(1, 2))), "Blue");
}

// A group of more than ten typed entries shows every one of them.
TEST(WindowRows, TableGrowsPastTenRows) {
    domain_folder folder;
    std::string defaults = "{", metas;
    for (int i = 0; i < 14; ++i) {
        std::string key = "Key" + std::to_string(i);
        defaults += key + " = " + std::to_string(i) + ";";
        metas += key + " = {Name = " + key + "; Group = G; Order = " + std::to_string(i) +
                 "; Type = Number; Description = None; Help = None;};";
    }
    folder.write("Many", defaults + "}");
    folder.write("Varnicle-Many",
                 "{Groups = {G = {Description = G; Help = None; Order = 1;};};"
                 " MetaProperties = {" +
                     metas + "};}");
    gui_capture cap;
    app::startup s = start(cap, "Many");
    ASSERT_TRUE(s.editor);
    GtkWidget* dialog = window::build_main_window(*s.editor, false);
    GtkWidget* grid = descendants(dialog, GTK_TYPE_GRID).at(0);
    for (int row = 0; row < 14; ++row) {
        SCOPED_TRACE(row);
        GtkWidget* label = cell(grid, 0, row);
        ASSERT_TRUE(GTK_IS_LABEL(label));
        EXPECT_EQ(gtk_label_get_text(GTK_LABEL(label)), "Key" + std::to_string(row));
        EXPECT_TRUE(GTK_IS_SCALE(cell(grid, 1, row)));
    }
    gtk_widget_destroy(dialog);
}

const char* const untouched_review =
    "Clock: YES -> Yes\n"
    "Align: center -> Center\n"
    "Volume: 42 -> 40\n"
    "Theme: \"\" -> Blue\n"
    "----------------------\n";

// Review prints one line per widget that differs from its value ("" for a
// value the defaults file lacks) and the dashes after them, changes nothing,
// and prints the same again when pressed again.
TEST_F(ProbeWindow, ReviewListsDifferences) {
    open(false);
    click("Review Changes");
    EXPECT_EQ(cap.out.str(), untouched_review);
    click("Review Changes");
    EXPECT_EQ(cap.out.str(), std::string(untouched_review) + untouched_review);
    EXPECT_EQ(cap.err.str(), "");
    EXPECT_EQ(folder.read("Probe"), probe_defaults);

    clear_output();
    gtk_entry_set_text(GTK_ENTRY(widget_at(0, 1)), "Serif 12");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget_at(0, 2)), FALSE);
    gtk_combo_box_set_active(GTK_COMBO_BOX(widget_at(0, 3)), 2);
    gtk_range_set_value(GTK_RANGE(widget_at(1, 0)), 77);
    click("Review Changes");
    EXPECT_EQ(cap.out.str(),
              "Font: \"Sans 10\" -> \"Serif 12\"\n"
              "Clock: YES -> No\n"
              "Align: center -> Right\n"
              "Volume: 42 -> 75\n"
              "Theme: \"\" -> Blue\n"
              "----------------------\n");
}

// Save stores every changed value (moving its key to the end of the file),
// keeps the previous file as ".bak" on the first save only, and afterwards
// review compares against what was saved.
TEST_F(ProbeWindow, SaveWritesChangesWithOneBackup) {
    open(false);
    click("Save Changes");
    EXPECT_EQ(cap.out.str(), "");
    EXPECT_EQ(cap.err.str(), "");
    EXPECT_EQ(folder.read("Probe.bak"), probe_defaults);
    plist::Value expected = plist::read_text(R"({
        Title = (solid, "#203040"); Font = "Sans 10"; Fancy = x; Desks = (One, Two);
        Clock = Yes; Align = Center; Volume = 40; Theme = Blue;})")
                                .value;
    EXPECT_EQ(folder.read("Probe"), plist::file_text(expected));
    EXPECT_TRUE(message_dialogs().empty());

    click("Review Changes");
    EXPECT_EQ(cap.out.str(), "");

    gtk_entry_set_text(GTK_ENTRY(widget_at(0, 1)), "Serif 12");
    click("Save Changes");
    expected.insert("Font", plist::Value::string("Serif 12"));
    EXPECT_EQ(folder.read("Probe"), plist::file_text(expected));
    EXPECT_EQ(folder.read("Probe.bak"), probe_defaults);  // untouched by the second save

    click("Save Changes");  // nothing changed: written all the same
    EXPECT_EQ(folder.read("Probe"), plist::file_text(expected));
}

// A WMColour text that is not a property list is reported with the reader's
// message by review and save, and its key keeps its stored value.
TEST_F(ProbeWindow, UnreadableTextureKeepsStoredValue) {
    open(false);
    gtk_entry_set_text(GTK_ENTRY(widget_at(0, 0)), "(solid, \"#20");
    const std::string report = "Cannot read the value of Title: 1:9: unterminated string\n";
    click("Review Changes");
    EXPECT_EQ(cap.out.str(), untouched_review);
    EXPECT_EQ(cap.err.str(), report);

    EXPECT_TRUE(message_dialogs().empty());

    clear_output();
    click("Save Changes");
    EXPECT_EQ(cap.err.str(), report);
    // Named in the window too, so that nobody takes the text for saved.
    EXPECT_EQ(message_dialogs(),
              std::vector<std::string>{"Not saved: Title | Title: 1:9: unterminated string\n"
                                       "These texts do not read as values; the file keeps the "
                                       "stored ones."});
    plist::Value saved = plist::read_file(folder.path_of("Probe")).value;
    EXPECT_EQ(plist::describe(saved.get("Title")), "(solid, \"#203040\")");
    EXPECT_EQ(plist::describe(saved.get("Clock")), "Yes");
}

// A save that does not write its file keeps the lines on standard error and
// also says so in a message dialog naming the file and the reason; the
// first save's failed backup leaves the file unwritten and the next save
// tries without a copy.
TEST_F(ProbeWindow, FailedSavesAreReportedInTheWindow) {
    open(false);
    const std::string path = folder.path_of("Probe");
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);  // neither copied nor replaced

    click("Save Changes");
    expect_first_save_failed(path);
    EXPECT_FALSE(folder.exists("Probe.bak"));

    clear_output();
    click("Save Changes");
    EXPECT_EQ(cap.err.str().rfind("Save of " + path + " failed: " + path, 0), 0u) << cap.err.str();
    EXPECT_EQ(message_dialogs().size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// A "Save Meta" that does not write its file prints its progress line, then
// names the file and the reason on standard error and in a message dialog.
TEST_F(ProbeWindow, FailedSaveMetaIsReportedInTheWindow) {
    open(true);
    const std::string path = folder.path_of("Varnicle-Probe");
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);  // neither copied nor replaced
    click("Save Meta");
    EXPECT_EQ(cap.out.str(), "Saving.........done\n");
    expect_first_save_failed(path);
}

// "Save Meta" writes the metaproperties file with its progress line and the
// first save's ".bak", and leaves the defaults file alone.
TEST_F(ProbeWindow, SaveMetaWritesTheMetaproperties) {
    open(true);
    click("Save Meta");
    EXPECT_EQ(cap.out.str(), "Saving.........done\n");
    EXPECT_EQ(cap.err.str(), "");
    EXPECT_EQ(folder.read("Varnicle-Probe.bak"), probe_meta);
    EXPECT_TRUE(plist::read_file(folder.path_of("Varnicle-Probe")));
    EXPECT_EQ(folder.read("Probe"), probe_defaults);
    EXPECT_FALSE(folder.exists("Probe.bak"));
}

gboolean fail_on_timeout(gpointer) {
    ADD_FAILURE() << "the main loop did not end";
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

// The exit button and the close request end the main loop, write nothing,
// and the close request leaves the dialog undestroyed.
TEST_F(ProbeWindow, ExitAndCloseEndTheMainLoop) {
    open(false);
    guint guard = g_timeout_add_seconds(10, fail_on_timeout, nullptr);
    g_idle_add(
        +[](gpointer b) -> gboolean {
            gtk_button_clicked(GTK_BUTTON(b));
            return G_SOURCE_REMOVE;
        },
        button(dialog, "Exit (discard changes)"));
    gtk_main();

    gtk_widget_show(dialog);
    g_idle_add(
        +[](gpointer d) -> gboolean {
            GdkEvent* event = gdk_event_new(GDK_DELETE);
            event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(d))));
            gboolean handled = gtk_widget_event(GTK_WIDGET(d), event);
            EXPECT_TRUE(handled);
            gdk_event_free(event);
            return G_SOURCE_REMOVE;
        },
        dialog);
    gtk_main();
    g_source_remove(guard);

    EXPECT_TRUE(GTK_IS_DIALOG(dialog));
    EXPECT_TRUE(gtk_widget_get_visible(dialog));
    EXPECT_EQ(cap.out.str(), "");
    EXPECT_EQ(folder.read("Probe"), probe_defaults);
    EXPECT_FALSE(folder.exists("Probe.bak"));
}

// An editor without groups shows an empty notebook above its buttons.
TEST(WindowPages, EmptyNotebook) {
    domain_folder folder;
    folder.write("Empty", "{}");
    folder.write("Varnicle-Empty", "{Groups = {}; MetaProperties = {};}");
    gui_capture cap;
    app::startup s = start(cap, "Empty");
    ASSERT_TRUE(s.editor) << cap.err.str();
    GtkWidget* dialog = window::show_main_window(*s.editor, false);
    GtkWidget* notebook = descendants(dialog, GTK_TYPE_NOTEBOOK).at(0);
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(dialog); }));
    EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook)), 0);
    EXPECT_TRUE(gtk_widget_get_visible(notebook));
    EXPECT_EQ(button_labels(dialog), (std::vector<std::string>{"Review Changes", "Save Changes",
                                                               "Exit (discard changes)"}));
    gtk_widget_destroy(dialog);
    drain_events();
}

// A group without typed entries shows an empty table at the top of its page
// and its description at the foot.
TEST(WindowPages, PageWithoutTypedRows) {
    domain_folder folder;
    folder.write("Bare", "{Odd = x;}");
    folder.write("Varnicle-Bare",
                 "{Groups = {G = {Description = \"Nothing to set\"; Help = None; Order = 1;};};"
                 " MetaProperties = {Odd = {Name = Odd; Group = G; Order = 1; Type = Fancy;"
                 " Description = None; Help = None;};};}");
    gui_capture cap;
    app::startup s = start(cap, "Bare");
    ASSERT_TRUE(s.editor) << cap.err.str();
    GtkWidget* dialog = window::show_main_window(*s.editor, false);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(dialog); }));
    GtkWidget* grid = descendants(dialog, GTK_TYPE_GRID).at(0);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(grid); }));
    drain_events();
    EXPECT_TRUE(children(grid).empty());
    GtkWidget* box = gtk_widget_get_parent(grid);
    std::vector<GtkWidget*> parts = children(box);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_TRUE(GTK_IS_LABEL(parts[1]));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(parts[1])), "Nothing to set");
    GtkAllocation g, label;
    gtk_widget_get_allocation(grid, &g);
    gtk_widget_get_allocation(parts[1], &label);
    EXPECT_EQ(g.y, 0);
    EXPECT_GT(label.y, 20);  // at the foot of the page, not under the table
    EXPECT_EQ(label.y + label.height + 5, gtk_widget_get_allocated_height(box));
    gtk_widget_destroy(dialog);
    drain_events();
}

// The window of a layout domain, shown on the tests' screen.
class LayoutWindow : public ::testing::Test {
protected:
    void show(const std::vector<int>& rows, const std::string& description = "About",
              const std::string& long_label = "") {
        write_layout_domain(folder, "Layout", rows, description, long_label);
        started = start(cap, "Layout");
        ASSERT_TRUE(started.editor) << cap.err.str();
        dialog = window::show_main_window(*started.editor, false);
        // 2,000 rows under the sanitizers take a while.
        ASSERT_TRUE(run_until(
            [&] {
                return gtk_widget_get_mapped(dialog) &&
                       gtk_widget_get_allocated_height(GTK_WIDGET(notebook())) > 1;
            },
            std::chrono::seconds(60)));
        drain_events();
        GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(dialog),
                                                                gtk_widget_get_window(dialog));
        gdk_monitor_get_workarea(monitor, &work);
    }
    void TearDown() override {
        if (dialog) gtk_widget_destroy(dialog);
        drain_events();
    }
    GtkNotebook* notebook() { return GTK_NOTEBOOK(descendants(dialog, GTK_TYPE_NOTEBOOK).at(0)); }
    GtkWidget* page(int n) { return gtk_notebook_get_nth_page(notebook(), n); }
    void visit(int n) {
        gtk_notebook_set_current_page(notebook(), n);
        GtkWidget* grid = descendants(page(n), GTK_TYPE_GRID).at(0);
        EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(grid); }));
        drain_events();
    }
    GtkAdjustment* scrolled(int n, GtkOrientation across) {
        GtkScrolledWindow* sw =
            GTK_SCROLLED_WINDOW(descendants(page(n), GTK_TYPE_SCROLLED_WINDOW).at(0));
        return across == GTK_ORIENTATION_VERTICAL ? gtk_scrolled_window_get_vadjustment(sw)
                                                  : gtk_scrolled_window_get_hadjustment(sw);
    }
    static bool scrolls(GtkAdjustment* a) {
        return gtk_adjustment_get_upper(a) - gtk_adjustment_get_lower(a) >
               gtk_adjustment_get_page_size(a) + 0.5;
    }
    // The window and its buttons lie within the work area.
    void expect_on_screen() {
        int w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(dialog), &w, &h);
        EXPECT_LE(w, work.width);
        EXPECT_LE(h, work.height);
        GtkWidget* exit = button(dialog, "Exit (discard changes)");
        GtkAllocation b;
        gtk_widget_get_allocation(exit, &b);
        EXPECT_TRUE(gtk_widget_get_mapped(exit));
        EXPECT_LE(b.y + b.height, h);
        EXPECT_LE(b.x + b.width, w);
    }

    domain_folder folder;
    gui_capture cap;
    app::startup started;
    GtkWidget* dialog = nullptr;
    GdkRectangle work{};
};

// A short first page beside many tabs and a larger page: every tab shows
// (none behind the tab arrows), the larger page fits without scrolling, and
// the window keeps its size as the pages are visited.
TEST_F(LayoutWindow, ShortFirstPageShowsEveryTabAndKeepsItsSize) {
    std::vector<int> rows(14, 1);
    rows[1] = 12;
    show(rows);
    expect_on_screen();
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(dialog), &w, &h);
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        GtkWidget* tab = gtk_notebook_get_tab_label(notebook(), page(i));
        EXPECT_TRUE(gtk_widget_get_child_visible(tab));
        EXPECT_TRUE(gtk_widget_get_mapped(tab));
    }
    for (int i : {1, 13, 0}) {
        SCOPED_TRACE(i);
        visit(i);
        int now_w = 0, now_h = 0;
        gtk_window_get_size(GTK_WINDOW(dialog), &now_w, &now_h);
        EXPECT_EQ(now_w, w);
        EXPECT_EQ(now_h, h);
        EXPECT_FALSE(scrolls(scrolled(i, GTK_ORIENTATION_VERTICAL)));
        EXPECT_FALSE(scrolls(scrolled(i, GTK_ORIENTATION_HORIZONTAL)));
    }
}

// A page taller than the screen scrolls inside a window that the work area
// holds, its buttons below the page; a group of 2,000 rows the same.
TEST_F(LayoutWindow, TallPagesScroll) {
    for (int count : {40, 2000}) {
        SCOPED_TRACE(count);
        if (dialog) gtk_widget_destroy(dialog);
        dialog = nullptr;
        show({count});
        expect_on_screen();
        EXPECT_TRUE(scrolls(scrolled(0, GTK_ORIENTATION_VERTICAL)));
    }
}

// Long descriptions and long row labels wrap rather than widen the window,
// which is as tall as the wrapped lines need; short labels stay on one line.
TEST_F(LayoutWindow, LongTextsWrap) {
    std::string words;
    for (int i = 0; i < 80; ++i) words += "wording ";
    show({3}, words, std::string(50, 'x') + " " + words);
    expect_on_screen();
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(dialog), &w, &h);
    EXPECT_LT(w, 900);
    // Only as tall as the wrapped texts need, with nothing to scroll.
    EXPECT_LT(h, work.height - 100);
    EXPECT_FALSE(scrolls(scrolled(0, GTK_ORIENTATION_VERTICAL)));
    GtkWidget* grid = descendants(page(0), GTK_TYPE_GRID).at(0);
    EXPECT_TRUE(gtk_label_get_line_wrap(GTK_LABEL(cell(grid, 0, 0))));
    EXPECT_FALSE(gtk_label_get_line_wrap(GTK_LABEL(cell(grid, 0, 1))));
    GtkWidget* box = gtk_widget_get_parent(grid);
    GtkWidget* foot = children(box).at(1);
    EXPECT_TRUE(gtk_label_get_line_wrap(GTK_LABEL(foot)));
    EXPECT_GT(gtk_widget_get_allocated_height(foot),
              3 * gtk_widget_get_allocated_height(cell(grid, 0, 1)) / 2);
}

}  // namespace
