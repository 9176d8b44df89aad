// Tests of the X side: one hand-made client at a time on a private server
// (each case reads only its own window), and the handling of windows that
// vanish between the listing and their queries.
// GoogleTest comes before the X headers, whose macro None clashes with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "clients.h"

#include <X11/Xmu/WinUtil.h>

#include <map>
#include <random>

#include "fake_clients.h"
#include "xserver.h"

namespace lunket {
namespace {

using fake::Managed;
using fake::Recipe;

// A server of the suite's own: on the shared one, every other test that runs
// at the same time could act on these windows or on the server itself.
class ClientsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testx::PrivateServer; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << "no private X server";
        ASSERT_TRUE(dpy) << "cannot connect to " << server->name();
    }

    // The script that one top-level window gives.
    std::string script_of(const Recipe& recipe, const std::string& host = "alpha.beta.gamma") {
        fake::Made made = fake::make_client(dpy.get(), recipe);
        return script(gather_clients(dpy.get(), {made.top}, Host(host)));
    }

    static testx::PrivateServer* server;
    testx::DisplayPtr dpy = server->connect();
};

testx::PrivateServer* ClientsTest::server = nullptr;

const std::string kNone = "#!/bin/sh\n\n";
const std::string kProg = "#!/bin/sh\nprog -geometry 100x50+10+20 -n work \n";

// The client window is the window with WM_STATE at or below the top-level
// window, else the top-level window; size comes from the client, position
// from the top-level window; the map state is not looked at.
TEST_F(ClientsTest, FindsClientUnderTopLevel) {
    struct Case {
        const char* name;
        Recipe recipe;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"unmanaged top-level", {}, kProg},
        {"managed in place", {.managed = Managed::in_place}, kProg},
        {"mapped", {.managed = Managed::in_place, .map = true}, kProg},
        {"framed: client size, frame position",
         {.x = 200, .y = 100, .width = 300, .height = 200, .managed = Managed::framed},
         "#!/bin/sh\nprog -geometry 300x200+200+100 -n work \n"},
        {"frame in frame",
         {.x = 7, .y = 9, .width = 30, .height = 20, .managed = Managed::deep, .map = true},
         "#!/bin/sh\nprog -geometry 30x20+7+9 -n work \n"},
        {"frame without WM_STATE: the frame is examined", {.managed = Managed::bare_frame}, kNone},
        {"left of and above the screen",
         {.x = -10, .y = -5},
         "#!/bin/sh\nprog -geometry 100x50+-10+-5 -n work \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script_of(c.recipe), c.expected);
    }
}

// Only a WM_CLIENT_MACHINE of type STRING and format 8 that names this host,
// whole or by its node part, lets a client in.
TEST_F(ClientsTest, TestsMachineName) {
    struct Case {
        const char* name;
        std::string host;
        Recipe recipe;
        bool written;
    };
    const std::vector<Case> cases = {
        {"node part", "alpha.beta.gamma", {.machine = "alpha"}, true},
        {"whole name", "alpha.beta.gamma", {.machine = "alpha.beta.gamma"}, true},
        {"two labels", "alpha.beta.gamma", {.machine = "alpha.beta"}, false},
        {"other case", "alpha.beta.gamma", {.machine = "Alpha.Beta.Gamma"}, false},
        {"dotted name of an undotted host", "alpha", {.machine = "alpha.beta.gamma"}, false},
        {"undotted host", "alpha", {.machine = "alpha"}, true},
        {"empty node part", ".hidden", {.machine = ""}, true},
        {"no machine", "alpha", {.machine = std::nullopt}, false},
        {"UTF8_STRING", "alpha", {.machine = "alpha", .machine_type = "UTF8_STRING"}, false},
        {"COMPOUND_TEXT", "alpha", {.machine = "alpha", .machine_type = "COMPOUND_TEXT"}, false},
        {"format 16", "ab", {.machine = "ab", .machine_format = 16}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script_of(c.recipe, c.host), c.written ? kProg : kNone);
    }
}

// A client needs a WM_COMMAND with at least one word; every word is kept,
// empty ones included.
TEST_F(ClientsTest, ReadsCommandWords) {
    struct Case {
        const char* name;
        std::optional<std::string> command;
        std::string expected;
    };
    const std::string geometry = "-geometry 100x50+10+20 ";
    const std::vector<Case> cases = {
        {"no WM_COMMAND", std::nullopt, kNone},
        {"empty WM_COMMAND", std::string(), kNone},
        {"one empty word", std::string(1, '\0'), kNone},
        {"empty word inside", fake::command_property({"prog", "", "x"}),
         "#!/bin/sh\nprog " + geometry + "'' x \n"},
        {"empty word last", fake::command_property({"prog", "x", ""}),
         "#!/bin/sh\nprog " + geometry + "x '' \n"},
        {"no final NUL", std::string("prog\0-x", 7), "#!/bin/sh\nprog " + geometry + "-x \n"},
        {"own geometry", fake::command_property({"xterm", "-geometry", "80x24+0+0"}),
         "#!/bin/sh\nxterm -geometry 80x24+0+0 \n"},
        {"nasty words", fake::command_property({"my prog", "it's", "caf\xc3\xa9"}),
         "#!/bin/sh\n'my prog' " + geometry + "'it'\\''s' 'caf\xc3\xa9' \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script_of({.command = c.command}), c.expected);
    }
}

// The size is converted with the increments and base size that the property
// stores: the X library supplies the base size only for the 18-field form,
// whatever the client's own flags say.
TEST_F(ClientsTest, ConvertsSizeByHints) {
    struct Case {
        const char* name;
        Recipe recipe;
        std::string geometry;
    };
    const std::vector<Case> cases = {
        {"no hints: pixels", {.width = 490, .height = 316}, "490x316+10+20"},
        {"18 fields",
         {.width = 490, .height = 316, .hints = fake::size_hints(18, 6, 13, 10, 4)},
         "80x24+10+20"},
        {"18 fields, flags unset",
         {.width = 495, .height = 316, .hints = fake::size_hints(18, 6, 13, 10, 4, 0)},
         "80x24+10+20"},
        {"15 fields: no base size",
         {.width = 490, .height = 316, .hints = fake::size_hints(15, 6, 13, 0, 0)},
         "81x24+10+20"},
        {"zero increments",
         {.width = 490, .height = 316, .hints = fake::size_hints(18, 0, 0, 10, 4)},
         "480x312+10+20"},
        {"smaller than base size",
         {.width = 5, .height = 3, .hints = fake::size_hints(18, 6, 13, 10, 4)},
         "0x0+10+20"},
        {"far below base size",
         {.width = 5, .height = 3, .hints = fake::size_hints(18, 6, 13, 40, 60)},
         "0x0+10+20"},
        {"too short a property: pixels",
         {.width = 490, .height = 316, .hints = fake::size_hints(10, 6, 13, 0, 0)},
         "490x316+10+20"},
        {"wrong type: pixels",
         {.width = 490,
          .height = 316,
          .hints = fake::size_hints(18, 6, 13, 10, 4),
          .hints_type = "CARDINAL"},
         "490x316+10+20"},
        {"framed client's own hints",
         {.x = 50,
          .y = 60,
          .width = 490,
          .height = 316,
          .hints = fake::size_hints(18, 6, 13, 10, 4),
          .managed = Managed::framed},
         "80x24+50+60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script_of(c.recipe), "#!/bin/sh\nprog -geometry " + c.geometry + " -n work \n");
    }
}

// A window destroyed after the listing is skipped like a window that fails a
// query; the process goes on and the script stays whole.
TEST_F(ClientsTest, SkipsWindowsThatVanished) {
    auto other = server->connect();
    ASSERT_TRUE(other);
    std::vector<Window> tops;
    std::vector<fake::Made> made;
    std::string expected = "#!/bin/sh\n";
    for (int i = 0; i < 40; ++i) {
        Recipe recipe{.x = i, .command = fake::command_property({"c" + std::to_string(i)})};
        recipe.managed = i % 4 < 2 ? Managed::framed : Managed::in_place;
        made.push_back(fake::make_client(other.get(), recipe));
        tops.push_back(made.back().top);
    }
    // Frames 0, 4, 8, ... go, clients 1, 5, 9, ... leave their empty frame,
    // top-level clients 2, 6, 10, ... go; 3, 7, 11, ... stay.
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 3) continue;
        XDestroyWindow(other.get(), i % 4 == 1 ? made[i].client : made[i].top);
    }
    XSync(other.get(), False);
    for (int i = 3; i < 40; i += 4) {
        if (i > 3) expected += "&\n";
        expected += "c" + std::to_string(i) + " -geometry 100x50+" + std::to_string(i) + "+20 ";
    }
    expected += "\n";
    EXPECT_EQ(script(gather_clients(dpy.get(), tops, Host("alpha"))), expected);
}

// A window tree written as names, "*" for a window with WM_STATE and its
// children in parentheses: "top(a(b*) c*)".
class Tree {
public:
    Tree(Display* dpy, const std::string& text) : dpy_(dpy) {
        size_t at = 0;
        top_ = make(DefaultRootWindow(dpy), text, at);
        XSync(dpy, False);
    }
    Window top() const { return top_; }
    Window operator[](const std::string& name) const { return windows_.at(name); }

private:
    Window make(Window parent, const std::string& text, size_t& at) {
        std::string name;
        while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at])))
            name += text[at++];
        Window w = XCreateSimpleWindow(dpy_, parent, 0, 0, 10, 10, 0, 0, 0);
        windows_[name] = w;
        if (at < text.size() && text[at] == '*') fake::set_wm_state(dpy_, w), ++at;
        if (at < text.size() && text[at] == '(') {
            ++at;
            while (text[at] != ')') {
                if (text[at] == ' ')
                    ++at;
                else
                    make(w, text, at);
            }
            ++at;
        }
        return w;
    }
    Display* dpy_;
    Window top_;
    std::map<std::string, Window> windows_;
};

// The client window is the top-level window when it has WM_STATE; else each
// window's children are all looked at before the search goes down into the
// first of them, then the next; the top-level window when none has it. The
// same window as XmuClientWindow finds.
TEST_F(ClientsTest, ClientWindowSearchOrder) {
    struct Case {
        const char* tree;
        const char* found;
    };
    const std::vector<Case> cases = {
        {"top*(a*)", "top"},
        {"top(a b*)", "b"},
        {"top(a* b*)", "a"},
        {"top(a(a1*) b*)", "b"},
        {"top(a(a1(a2*)) b(b1*))", "a2"},
        {"top(a(a1 a2*) b(b1*))", "a2"},
        {"top(a(a1(a3)) b(b1(b2*)))", "b2"},
        {"top(a(a1) b)", "top"},
        {"top", "top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        Tree tree(dpy.get(), c.tree);
        EXPECT_EQ(client_window(dpy.get(), tree.top()), tree[c.found]);
        EXPECT_EQ(client_window(dpy.get(), tree.top()), XmuClientWindow(dpy.get(), tree.top()));
    }
}

// On many random trees the search agrees with XmuClientWindow.
TEST_F(ClientsTest, ClientWindowAgreesWithXmu) {
    std::mt19937 random(14);
    for (int round = 0; round < 60; ++round) {
        Window top =
            XCreateSimpleWindow(dpy.get(), DefaultRootWindow(dpy.get()), 0, 0, 9, 9, 0, 0, 0);
        std::vector<Window> windows = {top};
        for (int i = 0; i < 40; ++i) {
            Window parent = windows[random() % windows.size()];
            windows.push_back(XCreateSimpleWindow(dpy.get(), parent, 0, 0, 9, 9, 0, 0, 0));
            if (random() % 9 == 0) fake::set_wm_state(dpy.get(), windows.back());
        }
        XSync(dpy.get(), False);
        SCOPED_TRACE(round);
        EXPECT_EQ(client_window(dpy.get(), top), XmuClientWindow(dpy.get(), top));
        XDestroyWindow(dpy.get(), top);
    }
}

// WM_COMMAND is read as XGetCommand reads it, whatever its length: a STRING
// of format 8 split at NUL bytes, one final NUL dropped.
TEST_F(ClientsTest, CommandWordsAsXGetCommand) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        int format;
    };
    const std::vector<Case> cases = {
        {"words", std::string("a\0bc\0", 5), "STRING", 8},
        {"no final NUL", std::string("a\0bc", 4), "STRING", 8},
        {"empty", "", "STRING", 8},
        {"one NUL", std::string(1, '\0'), "STRING", 8},
        {"two NULs", std::string(2, '\0'), "STRING", 8},
        {"empty words", std::string("\0a\0\0", 4), "STRING", 8},
        {"UTF8_STRING", std::string("a\0", 2), "UTF8_STRING", 8},
        {"format 16", std::string("ab\0\0", 4), "STRING", 16},
    };
    Window w = XCreateSimpleWindow(dpy.get(), DefaultRootWindow(dpy.get()), 0, 0, 9, 9, 0, 0, 0);
    auto xgetcommand = [&]() -> std::optional<std::vector<std::string>> {
        char** list = nullptr;
        int count = 0;
        if (!XGetCommand(dpy.get(), w, &list, &count)) return std::nullopt;
        std::vector<std::string> words(list, list + count);
        if (list) XFreeStringList(list);
        return words;
    };
    EXPECT_EQ(command_words(dpy.get(), w), std::nullopt) << "no WM_COMMAND";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XChangeProperty(dpy.get(), w, XA_WM_COMMAND, XInternAtom(dpy.get(), c.type, False),
                        c.format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(c.bytes.data()),
                        static_cast<int>(c.bytes.size()) / (c.format / 8));
        EXPECT_EQ(command_words(dpy.get(), w), xgetcommand());
    }
}

// A command longer than one reply, and longer than the 4,000,000 bytes the X
// library's reader stops at, is written whole.
TEST_F(ClientsTest, ReadsLongCommandWhole) {
    fake::Words words = {"prog"};
    size_t bytes = 0;
    for (int i = 0; bytes < 9'000'000; ++i) {
        words.push_back(std::to_string(i) + std::string(static_cast<size_t>(i % 200), 'w'));
        bytes += words.back().size() + 1;
    }
    fake::Made made = fake::make_client(dpy.get(), {.command = fake::command_property(words)});
    EXPECT_EQ(command_words(dpy.get(), made.client), words);
    Client expected{.command = words, .width = 100, .height = 50, .x = 10, .y = 20, .hints = {}};
    EXPECT_EQ(script(gather_clients(dpy.get(), {made.top}, Host("alpha"))), script({expected}));
}

// Another client that destroys windows under a top-level window while it is
// read; only `hostile_pending` tells it when: after that many Xlib calls.
Display* hostile = nullptr;
std::vector<Window> hostile_victims;
int hostile_pending = 0;

int hostile_after(Display*) {
    if (hostile_pending > 0 && --hostile_pending == 0) {
        for (Window w : hostile_victims) XDestroyWindow(hostile, w);
        XSync(hostile, False);
    }
    return 0;
}

// A window whose reading raises an X error is left out, even when every
// query of its own client window succeeds: here siblings of the client,
// searched before it, go while the search runs.
TEST_F(ClientsTest, SkipsWindowWhoseReadRaisesError) {
    auto other = server->connect();
    ASSERT_TRUE(other);
    struct Case {
        const char* name;
        int destroy_after;  // Xlib calls of the read; 0: never
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"siblings stay", 0, kProg},
        {"siblings go during the search", 6, kNone},
        {"siblings go after the read", 1000, kProg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Made made = fake::make_client(dpy.get(), {.managed = Managed::framed});
        hostile_victims.clear();
        for (int i = 0; i < 40; ++i)
            hostile_victims.push_back(
                XCreateSimpleWindow(dpy.get(), made.top, 0, 0, 5, 5, 0, 0, 0));
        XRaiseWindow(dpy.get(), made.client);  // listed after the siblings
        XSync(dpy.get(), False);
        hostile = other.get();
        hostile_pending = c.destroy_after;
        XSetAfterFunction(dpy.get(), hostile_after);
        std::string text = script(gather_clients(dpy.get(), {made.top}, Host("alpha")));
        XSetAfterFunction(dpy.get(), nullptr);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(ClientsTest, ListingFailsForMissingRoot) {
    Window gone = XCreateSimpleWindow(dpy.get(), DefaultRootWindow(dpy.get()), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(dpy.get(), gone);
    XSync(dpy.get(), False);
    EXPECT_EQ(top_level_windows(dpy.get(), gone), std::nullopt);
}

}  // namespace
}  // namespace lunket
