// Groups, entries and the editor record: growth by 16, the group lookup that
// makes a page on first use, the 32-group limit and the numeric, stable sort.
#include "model/model.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using model_test::parse;

// cap must stay declared before ed, because members are initialised in that order and the editor
// is made with cap.run. The editor starts with null dictionaries, so each test supplies the groups
// it needs.
struct ModelRecords : ::testing::Test {
    model_test::capture cap;
    std::unique_ptr<model::editor> ed = model::new_editor(cap.run, "Demo", {}, {});
    plist::Value name(const std::string& s) { return plist::Value::string(s); }
};

TEST_F(ModelRecords, EntriesGrowBySixteen) {
    model::prop_group group;
    EXPECT_EQ(group.capacity(), 0);
    EXPECT_EQ(model::group_find_entry(group, name("k")), nullptr);
    for (int i = 0; i < 17; ++i) {
        model::group_add_entry(group, name("k" + std::to_string(i)));
        // Entries 1 to 16 fit in the first block, and the 17th, at i = 16, takes the capacity to
        // 32.
        EXPECT_EQ(group.capacity(), i < 16 ? 16 : 32);
    }
    ASSERT_EQ(group.count(), 17);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(group.entries[i].key.text(), "k" + std::to_string(i));
        // Comparing addresses shows that the lookup gives the stored record and not a copy. It is
        // done after the growth, with all 17 entries in place.
        EXPECT_EQ(model::group_find_entry(group, name("k" + std::to_string(i))), &group.entries[i]);
    }
    EXPECT_EQ(model::group_find_entry(group, name("K1")), nullptr);
}

// A group that "Groups" describes takes that dictionary; any other gets a
// generated one whose Order is its creation position, counted as a change.
TEST_F(ModelRecords, FindGroupMakesGroupsOnFirstUse) {
    plist::Value groups = parse("{Known = {Description = \"Known things\"; Order = 7;};}");
    model::prop_group* a = model::find_group(*ed, name("A"), groups);
    model::prop_group* b = model::find_group(*ed, name("B"), groups);
    EXPECT_EQ(cap.run.meta_changes, 2);
    EXPECT_EQ(model::find_group(*ed, name("A"), groups), a);
    // This lookup also creates a group, the third one, which is why D below gets Order 4.
    EXPECT_NE(model::find_group(*ed, name("a"), groups), a);  // letter case counts
    EXPECT_EQ(cap.run.meta_changes, 3);
    model::prop_group* d = model::find_group(*ed, name("D"), groups);
    EXPECT_EQ(plist::describe(d->meta), "{Description = D; Help = None; Order = 4;}");
    EXPECT_EQ(plist::describe(b->meta), "{Description = B; Help = None; Order = 2;}");
    model::prop_group* known = model::find_group(*ed, name("Known"), groups);
    EXPECT_TRUE(known->meta.same(groups.get("Known")));
    // Known is the fifth group but adds no change, since its dictionary came from "Groups" and
    // nothing was generated.
    EXPECT_EQ(cap.run.meta_changes, 4);
    EXPECT_EQ(ed->group_count(), 5);
}

// At the limit only creation is refused: the 33rd name gives nullptr and leaves the count alone,
// while existing names are still found. Callers must be ready for the null.
TEST_F(ModelRecords, AtMostThirtyTwoGroups) {
    plist::Value groups = plist::Value::dictionary();
    for (int i = 0; i < 32; ++i)
        ASSERT_NE(model::find_group(*ed, name(std::to_string(i)), groups), nullptr);
    EXPECT_EQ(model::find_group(*ed, name("extra"), groups), nullptr);
    EXPECT_EQ(ed->group_count(), 32);
    EXPECT_NE(model::find_group(*ed, name("5"), groups), nullptr);
}

// Groups and entries sort by integer "Order" (missing: 0); equal orders keep
// the order in which they were made.
TEST_F(ModelRecords, SortIsNumericAndStable) {
    // None has no Order and Bad has one that is not a number, so both count as 0 like Z, and the
    // three keep their order of creation. Comparing as text would put 10 before 2.
    plist::Value groups = parse(
        "{G10 = {Order = 10;}; G2 = {Order = 2;}; None = {}; Z = {Order = 0;}; Bad = {Order = "
        "x;};}");
    for (const char* g : {"G10", "G2", "None", "Z", "Bad"}) model::find_group(*ed, name(g), groups);
    model::prop_group& grp = *ed->groups[0];
    // The orders of e0 to e5 are 3, 0, 1, 3, -2, 0. Sorted, this gives e4, then e1 and e5 (0), e2
    // (1), then e0 and e3 (3).
    const char* metas[] = {"{Order = 3;}",  "{}", "{Order = 1;}", "{Order = 3;}",
                           "{Order = -2;}", "{}"};
    int i = 0;
    for (const char* m : metas) {
        model::prop_entry* e = model::group_add_entry(grp, name("e" + std::to_string(i++)));
        e->meta = parse(m);
    }
    // One call sorts the groups and also the entries inside each. G10 moves from index 0 to 4,
    // where its entries are read below.
    model::sort_groups(*ed);
    std::string order;
    for (const auto& g : ed->groups) order += std::string(model::group_name(*g)) + " ";
    EXPECT_EQ(order, "None Z Bad G2 G10 ");
    std::string entries;
    for (const auto& e : ed->groups[4]->entries) entries += std::string(e.key.text()) + " ";
    EXPECT_EQ(entries, "e4 e1 e5 e2 e0 e3 ");
    // Lookup by key must still work after the records have moved: e3 was made fourth and is now
    // last.
    EXPECT_EQ(model::group_find_entry(*ed->groups[4], name("e3")), &ed->groups[4]->entries[5]);
}

// Row and page texts.
TEST_F(ModelRecords, EntryTexts) {
    // A name that is missing or not a string falls back to the key. Only the exact text "None"
    // suppresses the tooltip, so "none" is shown as it is.
    model::prop_entry e;
    e.key = name("WindowPlace");
    e.meta = parse("{Description = None;}");
    EXPECT_EQ(model::entry_label(e), "WindowPlace");
    EXPECT_EQ(model::entry_tooltip(e), std::nullopt);
    e.meta = parse("{Name = \"Window place\"; Description = none;}");
    EXPECT_EQ(model::entry_label(e), "Window place");
    EXPECT_EQ(model::entry_tooltip(e).value_or("?"), "none");
    e.meta = parse("{Name = (x); Description = (y);}");
    EXPECT_EQ(model::entry_label(e), "WindowPlace");
    EXPECT_EQ(model::entry_tooltip(e), std::nullopt);
}

}  // namespace
