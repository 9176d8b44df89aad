// The cons list of list.h: nodes come one by one from the heap.
#include "list.h"

ListNode* list_cons(void* head, ListNode* tail) { return new ListNode{head, tail}; }

int list_length(ListNode* list) {
    int n = 0;
    for (; list; list = list->tail) ++n;
    return n;
}

void* list_nth(int index, ListNode* list) {
    if (index < 0) return nullptr;
    for (; list && index > 0; --index) list = list->tail;
    return list ? list->head : nullptr;
}

void list_remove_head(ListNode** list) {
    ListNode* first = *list;
    if (!first) return;
    if (ListNode* second = first->tail) {
        // The first node stays where it is, so whoever holds the list keeps
        // a valid pointer; the second node is the one that goes.
        first->head = second->head;
        first->tail = second->tail;
        delete second;
    } else {
        delete first;
        *list = nullptr;
    }
}

ListNode* list_remove_elem(ListNode* list, void* elem) {
    for (ListNode** link = &list; *link; link = &(*link)->tail) {
        if ((*link)->head == elem) {
            ListNode* gone = *link;
            *link = gone->tail;
            delete gone;
            break;
        }
    }
    return list;
}

ListNode* list_find(ListNode* list, void* elem) {
    for (; list; list = list->tail)
        if (list->head == elem) return list;
    return nullptr;
}

void list_free(ListNode* list) {
    while (list) {
        ListNode* next = list->tail;
        delete list;
        list = next;
    }
}

void list_mapcar(ListNode* list, void (*function)(void*)) {
    for (; list; list = list->tail) function(list->head);
}
