// The cons list: growth at the front, the in-place removal of the head, and
// element comparison by pointer.
#include "list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int a = 1, b = 2, c = 3;

// Builds the list a, b, c (a first).
ListNode* abc() { return list_cons(&a, list_cons(&b, list_cons(&c, nullptr))); }

std::vector<void*> elements(ListNode* list) {
    std::vector<void*> out;
    for (; list; list = list->tail) out.push_back(list->head);
    return out;
}

TEST(ListTest, ConsPutsInFrontAndSharesTheTail) {
    ListNode* tail = list_cons(&b, nullptr);
    ListNode* one = list_cons(&a, tail);
    ListNode* other = list_cons(&c, tail);
    EXPECT_EQ(one->tail, tail);
    EXPECT_EQ(other->tail, tail);
    EXPECT_EQ(elements(one), (std::vector<void*>{&a, &b}));
    EXPECT_EQ(list_length(one), 2);
    // Taking each front node off leaves the shared tail.
    EXPECT_EQ(list_remove_elem(one, &a), tail);
    EXPECT_EQ(list_remove_elem(other, &c), tail);
    list_free(tail);
}

TEST(ListTest, LengthAndNthCountFromZeroAndGiveNullOutsideTheList) {
    EXPECT_EQ(list_length(nullptr), 0);
    for (int i : {-1, 0, 1}) EXPECT_EQ(list_nth(i, nullptr), nullptr) << i;
    ListNode* list = abc();
    EXPECT_EQ(list_length(list), 3);
    EXPECT_EQ(list_nth(0, list), &a);
    EXPECT_EQ(list_nth(2, list), &c);
    EXPECT_EQ(list_nth(3, list), nullptr);
    EXPECT_EQ(list_nth(-1, list), nullptr);
    list_free(list);
}

// The first node stays in place and takes over the second one's contents.
TEST(ListTest, RemoveHeadKeepsTheFirstNodeAndFreesTheSecond) {
    ListNode* list = abc();
    ListNode* first = list;
    ListNode* third = list->tail->tail;
    list_remove_head(&list);
    EXPECT_EQ(list, first);
    EXPECT_EQ(list->head, &b);
    EXPECT_EQ(list->tail, third);
    EXPECT_EQ(list_length(list), 2);

    list_remove_head(&list);
    EXPECT_EQ(list, first);
    EXPECT_EQ(elements(list), std::vector<void*>{&c});
    list_remove_head(&list);
    EXPECT_EQ(list, nullptr);
    list_remove_head(&list);  // the empty list stays empty
    EXPECT_EQ(list, nullptr);
}

TEST(ListTest, RemoveElemTakesOnlyTheFirstMatchingNode) {
    ListNode* list = list_cons(&a, list_cons(&b, list_cons(&a, nullptr)));
    list = list_remove_elem(list, &a);
    EXPECT_EQ(elements(list), (std::vector<void*>{&b, &a}));
    ListNode* first = list;
    list = list_remove_elem(list, &a);
    EXPECT_EQ(list, first);
    EXPECT_EQ(elements(list), std::vector<void*>{&b});
    list = list_remove_elem(list, &c);  // absent: unchanged
    EXPECT_EQ(elements(list), std::vector<void*>{&b});
    list = list_remove_elem(list, &b);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(list_remove_elem(nullptr, &a), nullptr);
}

// Equal contents at another address are not the same element.
TEST(ListTest, FindAndRemoveElemComparePointersNotContents) {
    int twin_of_b = 2;
    ListNode* list = abc();
    EXPECT_EQ(list_find(list, &twin_of_b), nullptr);
    EXPECT_EQ(list_find(list, &b), list->tail);
    EXPECT_EQ(list_find(nullptr, &b), nullptr);
    list = list_remove_elem(list, &twin_of_b);
    EXPECT_EQ(list_length(list), 3);
    list_free(list);
}

std::vector<void*> seen;
void record(void* p) { seen.push_back(p); }

TEST(ListTest, MapcarCallsForEachElementInOrder) {
    seen.clear();
    list_mapcar(nullptr, record);
    EXPECT_TRUE(seen.empty());
    ListNode* list = abc();
    list_mapcar(list, record);
    EXPECT_EQ(seen, (std::vector<void*>{&a, &b, &c}));
    list_free(list);
    list_free(nullptr);
}

}  // namespace
