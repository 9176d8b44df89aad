// Completion, type definitions and the model build, on dictionaries in
// memory: every message, the change count, and the model that results.
#include <gtest/gtest.h>

#include "model/dict.h"
#include "model/model.h"
#include "test_support.h"

namespace {

using model_test::parse;

// A blank goes before every upper-case letter but the first character.
TEST(Completion, NameFromKey) {
    // The rule looks at single bytes and at nothing around them. "ABC" is split at B and C, a
    // digit causes no split, and "a B" ends up with two blanks because the one already there is
    // not noticed. The bytes of a UTF-8 capital such as \xc3\x89 are not ASCII upper-case letters,
    // so they pass unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"keyName", "key Name"},
        {"WindowPlaceOrigin", "Window Place Origin"},
        {"ABC", "A B C"},
        {"IconPosition2", "Icon Position2"},
        {"a B", "a  B"},
        {"", ""},
        {"X", "X"},
        {"aB", "a B"},
        {"\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
    };
    for (auto [key, name] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(model::name_from_key(key), name);
    }
    // Longer than the old 127-character buffer: kept whole.
    std::string key(200, 'a');
    // Only the T is upper case, so the expected text is the 200 letters, one blank and "Tail";
    // comparing the whole string would expose a cut at any length.
    key += "Tail";
    EXPECT_EQ(model::name_from_key(key), std::string(200, 'a') + " Tail");
}

// Each missing part is filled once, in a fixed order, and counted.
TEST(Completion, FillsWhatIsMissing) {
    // `changes` is the expected rise of the run's change count, which is not the number of keys
    // written: a generated Group and its Order count together as one.
    struct Case {
        const char* meta;
        const char* value;
        const char* completed;
        int changes;
    };
    // An empty entry gets six keys but five changes. In the third case the missing Group brings a
    // new Order with it, so the stored 7 is replaced by 1 and moves to the end, for one change. An
    // entry that has a Group but no Order is left without one. Types come from the first match by
    // priority: (solid, red) is WMColour (20) before Array (30), "12" is Number (50) before String
    // (100), and a dictionary fits no type, which gives Unknown.
    const Case cases[] = {
        {"{}", "12",
         "{Name = \"my Key\"; Group = \"Unknown 1\"; Order = 1; Type = Number; "
         "Description = None; Help = None;}",
         5},
        {"{Name = a; Group = g; Order = 3; Type = T; Description = d; Help = h;}", "x",
         "{Name = a; Group = g; Order = 3; Type = T; Description = d; Help = h;}", 0},
        {"{Order = 7; Name = n; Type = String; Description = \"\"; Help = \"\";}", "x",
         "{Name = n; Type = String; Description = \"\"; Help = \"\"; Group = \"Unknown 1\"; "
         "Order = 1;}",
         1},
        {"{Group = g; Name = n; Description = d; Help = h;}", "{a = b;}",
         "{Group = g; Name = n; Description = d; Help = h; Type = Unknown;}", 1},
        {"{Group = g; Name = n; Description = d; Help = h;}", "(solid, red)",
         "{Group = g; Name = n; Description = d; Help = h; Type = WMColour;}", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meta);
        // A new run for each case restarts the numbering of generated groups, which is why the
        // first and third cases can both expect "Unknown 1" with Order 1.
        model_test::capture cap;
        plist::Value meta = parse(c.meta);
        // The entry is completed in place. The result is 1 both for five changes and for none, so
        // it must not be read as a change count.
        EXPECT_EQ(model::complete_meta_entry(cap.run, meta, plist::Value::string("myKey"),
                                             parse(c.value)),
                  1);
        EXPECT_EQ(plist::describe(meta), c.completed);
        EXPECT_EQ(cap.run.meta_changes, c.changes);
        EXPECT_EQ(cap.out.str() + cap.err.str(), "");
    }
}

// Generated groups hold nine keys first (Orders 1-9), then ten each.
TEST(Completion, GeneratedGroups) {
    // One run serves all 21 calls while each call gets a new dictionary, so the numbering can only
    // be carried by the run.
    model_test::capture cap;
    std::string seen;
    for (int i = 1; i <= 21; ++i) {
        plist::Value meta = plist::Value::dictionary();
        model::complete_meta_entry(cap.run, meta, plist::Value::string("k"),
                                   plist::Value::string("v"));
        // Samples both sides of each group boundary. The expected pairs follow group = i / 10 + 1
        // and Order = i % 10: 9 gives 1/9, 10 gives 2/0, 19 gives 2/9 and 20 gives 3/0. That is
        // why the first group has no Order 0 and holds one key fewer.
        if (i == 9 || i == 10 || i == 19 || i == 20 || i == 21)
            seen += std::string(*model::dict_get_string(meta, "Group")) + "/" +
                    std::string(*model::dict_get_string(meta, "Order")) + " ";
    }
    EXPECT_EQ(seen, "Unknown 1/9 Unknown 2/0 Unknown 2/9 Unknown 3/0 Unknown 3/1 ");
}

TEST(Completion, MetaEntryType) {
    model_test::capture cap;
    // A missing Type gives nullptr without a message; the stream checks at the end would show any
    // line printed here.
    EXPECT_EQ(model::meta_entry_type(cap.run, parse("{}"), "k"), nullptr);
    EXPECT_EQ(model::meta_entry_type(cap.run, parse("{Type = Boolean;}"), "k")->name, "Boolean");
    // Type names match by exact letter case, so "boolean" is unknown. That is a warning on `out`,
    // while a Type that is not a string is reported on `err` with the key's name.
    EXPECT_EQ(model::meta_entry_type(cap.run, parse("{Type = boolean;}"), "k"), nullptr);
    EXPECT_EQ(model::meta_entry_type(cap.run, parse("{Type = (Boolean);}"), "k"), nullptr);
    EXPECT_EQ(cap.out.str(), "Warning: Unknown type boolean\n");
    EXPECT_EQ(cap.err.str(), "Type of k is not a string\n");
}

// Type definitions are derived in stored order and stop at the first failure,
// each failure a chain of lines, innermost first.
TEST(TypeDefinitions, MessageChains) {
    struct Case {
        const char* types;
        int result;
        const char* err;
        const char* registered;  // a type that must be found afterwards, or ""
    };
    // Each layer adds its line after the one below it: for A, first the StringList derive, then
    // the registry, then the loader. Q before P fails because a base must already be registered
    // when it is named. Redefining String is refused on the new name, before the base is looked
    // at. In the last case P stays registered although B fails, and C, which would print a line of
    // its own, is never reached.
    const Case cases[] = {
        {"{}", 1, "", ""},
        {"(a)", 0, "Type definitions: Not a dictionary\n", ""},
        {"\"text\"", 0, "Type definitions: Not a dictionary\n", ""},
        {"{P = {Type = Number;}; Q = {Type = P; Max = 5;};}", 1, "", "Q"},
        {"{P = x;}", 0, "Type definition P is not a dictionary\n", ""},
        {"{P = {Min = 1;};}", 0, "No base type defined for type P\n", ""},
        {"{P = {Type = (Number);};}", 0, "Base type of type P is not a string\n", ""},
        {"{Q = {Type = P;}; P = {Type = Number;};}", 0,
         "No such base class P\nUnable to derive type Q from P\n", ""},
        {"{String = {Type = StringList; Strings = (a);};}", 0,
         "Cannot override definition of existing type String\n"
         "Unable to derive type String from StringList\n",
         ""},
        {"{B = {Type = Boolean;};}", 0,
         "Base class Boolean may not be derived\nUnable to derive type B from Boolean\n", ""},
        {"{A = {Type = StringList;}; B = {Type = Boolean;};}", 0,
         "StringList derive A: No strings list provided\nDerive A from StringList failed\n"
         "Unable to derive type A from StringList\n",
         ""},
        {"{P = {Type = Number;}; B = {Type = Boolean;}; C = x;}", 0,
         "Base class Boolean may not be derived\nUnable to derive type B from Boolean\n", "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        model_test::capture cap;
        EXPECT_EQ(model::load_type_definitions(cap.run, parse(c.types)), c.result);
        EXPECT_EQ(cap.err.str(), c.err);
        EXPECT_EQ(cap.out.str(), "");
        // Types derived before a failure are not rolled back, so this is checked for failing cases
        // too.
        if (*c.registered) {
            EXPECT_NE(cap.run.types.find_type(c.registered), nullptr);
        }
        // Deriving types alters only the registry; it must not make the metaproperties count as
        // changed.
        EXPECT_EQ(cap.run.meta_changes, 0);
    }
}

// The build's messages, its result and the model it leaves, from two
// dictionaries in memory.
TEST(Build, MessagesAndModel) {
    struct Case {
        const char* name;
        const char* defaults;
        const char* meta;
        int result;
        const char* out;
        const char* err;
        const char* model;
    };
    // Trouble with a Default is fatal, while the same trouble with a key that has only a value
    // costs at most its row or its type, shown as [-]. "default without group" fails although k
    // also has a value, so defaults are handled before completion could give k a generated group.
    // A key with only a default is not completed: soundLevel keeps its key as its name, without a
    // blank. An Order that is missing or not a string sorts as 0, so "-1" comes before it; equal
    // Orders keep stored order, as a and d do; and 2 sorts before 10 because the comparison is
    // numeric.
    const Case cases[] = {
        {"defaults not a dictionary", "(a)", "{Groups = {}; MetaProperties = {};}", 0, "",
         "Not a dictionary\n", ""},
        {"no MetaProperties", "{}", "{Groups = {};}", 0, "",
         "Unable to find metaproperties dictionary\n", ""},
        {"no Groups", "{}", "{MetaProperties = {};}", 0, "", "Unable to find groups dictionary\n",
         ""},
        {"MetaProperties not a dictionary", "{}", "{Groups = {}; MetaProperties = ();}", 0, "",
         "metaproperties: MetaProperties is not a dictionary\n", ""},
        {"Groups not a dictionary", "{}", "{Groups = x; MetaProperties = {};}", 0, "",
         "metaproperties: Groups is not a dictionary\n", ""},
        {"type load failure", "{}", "{Groups = {}; MetaProperties = {}; Types = x;}", 0, "",
         "Type definitions: Not a dictionary\nType load failure\n", ""},
        {"default without group", "{k = 1;}",
         "{Groups = {}; MetaProperties = {k = {Default = 1; Type = Number;};};}", 0, "",
         "Default for k has no group\nUnable to build defaults\n", ""},
        {"default with group not a string", "{}",
         "{Groups = {}; MetaProperties = {k = {Default = 1; Type = Number; Group = (g);};};}", 0,
         "", "Group of k is not a string\nDefault for k has no group\nUnable to build defaults\n",
         ""},
        {"default without type", "{}",
         "{Groups = {}; MetaProperties = {k = {Default = 1; Group = g;};};}", 0, "",
         "Default for k has unknown type\nUnable to build defaults\n", ""},
        {"default of unknown type", "{}",
         "{Groups = {}; MetaProperties = {k = {Default = 1; Group = g; Type = Colour;};};}", 0,
         "Warning: Unknown type Colour\n",
         "Default for k has unknown type\nUnable to build defaults\n", ""},
        {"empty", "{}", "{Groups = {}; MetaProperties = {};}", 1, "", "", ""},
        {"default only", "{}",
         "{Groups = {G = {Description = Things; Order = 2;};}; MetaProperties = "
         "{soundLevel = {Default = 3; Group = G; Type = Number;};};}",
         1, "", "", "G (Order 2): Things\n  soundLevel [Number] soundLevel default=3\n"},
        {"value and default share an entry", "{k = 5;}",
         "{Groups = {}; MetaProperties = {k = {Default = 3; Group = G; Type = Number; Name = "
         "K;};};}",
         1, "", "", "G (Order 1): G\n  k [Number] K value=5 default=3\n"},
        {"unknown type of a defaults key", "{k = 5; j = 6;}",
         "{Groups = {}; MetaProperties = {k = {Group = G; Type = Colour;}; "
         "j = {Group = G; Type = (x);};};}",
         1, "Warning: Unknown type Colour\n", "Type of j is not a string\n",
         "G (Order 1): G\n  k [-] k value=5\n  j [-] j value=6\n"},
        {"metaproperty not a dictionary", "{k = 5; j = 6;}",
         "{Groups = {}; MetaProperties = {k = \"oops\"; j = {Group = G;};};}", 1, "",
         "Metaproperty k is not a dictionary\n", "G (Order 1): G\n  j [Number] j value=6\n"},
        {"group of a defaults key not a string", "{k = 5; j = 6;}",
         "{Groups = {}; MetaProperties = {k = {Group = {a = b;};}; j = {Group = G;};};}", 1, "",
         "Group of k is not a string\n", "G (Order 1): G\n  j [Number] j value=6\n"},
        {"group entry not a dictionary", "{k = 5;}",
         "{Groups = {G = \"a page\";}; MetaProperties = {k = {Group = G;};};}", 1, "",
         "Group G is not a dictionary\n", "G (Order -): -\n  k [Number] k value=5\n"},
        {"orders not strings", "{k = 5; j = 6;}",
         "{Groups = {G = {Description = D; Order = (1);};}; MetaProperties = "
         "{k = {Group = G; Order = (2);}; j = {Group = G; Order = \"-1\";};};}",
         1, "", "Order of group G is not a string\nOrder of k is not a string\n",
         "G (Order -): D\n  j [Number] j value=6\n  k [Number] k value=5\n"},
        {"groups and entries by Order", "{a = 1; b = x; c = yes; d = (solid); e = (1);}",
         "{Groups = {Late = {Order = 10; Description = L;}; Early = {Order = 2; Description = "
         "E;};};"
         " MetaProperties = {a = {Group = Late; Order = 5;}; b = {Group = Early; Order = 9;};"
         " c = {Group = Early; Order = 1;}; d = {Group = Late; Order = 5;}; e = {Group = "
         "Late;};};}",
         1, "", "",
         "Early (Order 2): E\n  c [Boolean] c value=yes\n  b [String] b value=x\n"
         "Late (Order 10): L\n  e [Array] e value=(1)\n  a [Number] a value=1\n"
         "  d [WMColour] d value=(solid)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_test::capture cap;
        plist::Value defaults = parse(c.defaults), meta = parse(c.meta);
        auto ed = model::new_editor(cap.run, "Demo", defaults, meta);
        EXPECT_EQ(model::build_properties(*ed, defaults, meta), c.result);
        EXPECT_EQ(cap.out.str(), c.out);
        EXPECT_EQ(cap.err.str(), c.err);
        // A failed build is judged by its result and messages alone; the model it leaves behind is
        // not compared.
        if (c.result) {
            EXPECT_EQ(model_test::dump_model(*ed), c.model);
        }
    }
}

// A fresh metaproperties dictionary and three keys: three metaproperties in
// the defaults file's order, all in "Unknown 1" (Orders 1-3), one generated
// group, and 3 x 6 + 1 = 19 changes.
TEST(Build, FreshMetaPropertiesCountNineteenChanges) {
    model_test::capture cap;
    plist::Value defaults = parse("{Volume = 5; ShowClock = yes; Theme = Blue;}");
    plist::Value meta = parse("{Groups = {}; MetaProperties = {};}");
    auto ed = model::new_editor(cap.run, "Demo", defaults, meta);
    // An ASSERT, since the checks below mean nothing without a finished model.
    ASSERT_EQ(model::build_properties(*ed, defaults, meta), 1);
    // Completing an empty entry counts five, as the Completion test shows; the sixth change per
    // key is for the metaproperty entry that the build adds.
    EXPECT_EQ(cap.run.meta_changes, 19);
    EXPECT_EQ(model_test::dump_model(*ed),
              "Unknown 1 (Order 1): Unknown 1\n"
              "  Volume [Number] Volume value=5\n"
              "  ShowClock [Boolean] Show Clock value=yes\n"
              "  Theme [String] Theme value=Blue\n");
    // The build writes into the caller's `meta`, so the completed entries are visible here without
    // a save. Keys appear in the order they were filled in.
    EXPECT_EQ(plist::describe(meta.get("MetaProperties")),
              "{Volume = {Name = Volume; Group = \"Unknown 1\"; Order = 1; Type = Number; "
              "Description = None; Help = None;}; ShowClock = {Name = \"Show Clock\"; Group = "
              "\"Unknown 1\"; Order = 2; Type = Boolean; Description = None; Help = None;}; "
              "Theme = {Name = Theme; Group = \"Unknown 1\"; Order = 3; Type = String; "
              "Description = None; Help = None;};}");
    EXPECT_EQ(plist::describe(meta.get("Groups")), "{}");  // enters at save_meta
    EXPECT_EQ(cap.out.str() + cap.err.str(), "");
}

// A domain of more than 32 groups: the keys of the further groups are
// reported by name and get no row; the build goes on.
TEST(Build, MoreThanThirtyTwoGroups) {
    model_test::capture cap;
    plist::Value props = plist::Value::dictionary();
    // Keys d0 to d32 name 33 different groups, one more than fits. With g0 to g31 placed, d31
    // still gets its row and d32 is the first to be refused.
    for (int i = 0; i < 33; ++i)
        props.insert("d" + std::to_string(i),
                     parse("{Group = g" + std::to_string(i) + "; Type = Number; Default = 4;}"));
    // This key has no Default, so it meets the full group table later, when the values are read,
    // and its message comes after the one for d32.
    props.insert("plain", parse("{Group = g40;}"));
    plist::Value defaults = parse("{d31 = 1; d32 = 2; plain = 3;}");
    plist::Value meta = plist::Value::dictionary();
    meta.insert("Groups", plist::Value::dictionary());
    meta.insert("MetaProperties", props);
    auto ed = model::new_editor(cap.run, "Demo", defaults, meta);
    ASSERT_EQ(model::build_properties(*ed, defaults, meta), 1);
    EXPECT_EQ(ed->group_count(), 32);
    // d32 has both a default and a value, yet it is reported once.
    EXPECT_EQ(cap.err.str(),
              "Too many groups: d32 of group g32 is not shown\n"
              "Too many groups: plain of group g40 is not shown\n");
    // The further key still has its completed metaproperty, for the save.
    EXPECT_EQ(model::dict_get_string(props.get("plain"), "Type").value_or("?"), "Number");
}

}  // namespace
