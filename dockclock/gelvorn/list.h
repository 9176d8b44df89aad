// A singly linked list of untyped element pointers that grows at the front,
// cons-cell style. The command tokeniser (misc.h) collects words in it. Start
// at `list_cons`. Part of the dock-window library; only the dock clock uses it.
#pragma once

// One node. A list is a pointer to its first node; the empty list is null.
// The list never copies, owns or frees an element; lists may share tails.
struct ListNode {
    void* head;      // the element
    ListNode* tail;  // next node; null in the last one
};

// A new node holding `head` in front of `tail` (which is not copied).
ListNode* list_cons(void* head, ListNode* tail);

// Number of nodes; 0 for the empty list.
int list_length(ListNode* list);

// Element of the node at `index` (from 0); null when `index` is negative or
// not below the length. Note: index first, list second.
void* list_nth(int index, ListNode* list);

// Removes the first element. With two or more nodes the first node takes over
// the second node's head and tail and the second node is freed, so `*list`
// keeps its address; with one node that node is freed and `*list` becomes
// null; on the empty list nothing happens. The element is not freed.
void list_remove_head(ListNode** list);

// The list without its first node whose head equals `elem` (pointer
// equality); that node is freed, the element is not. Unchanged when absent.
ListNode* list_remove_elem(ListNode* list, void* elem);

// First node whose head equals `elem` (pointer equality), or null.
ListNode* list_find(ListNode* list, void* elem);

// Frees every node; no element is freed.
void list_free(ListNode* list);

// Calls `function` with each element, first node to last.
void list_mapcar(ListNode* list, void (*function)(void*));
