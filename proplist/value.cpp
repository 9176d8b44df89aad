// Values: the block pool, node construction and destruction, arrays,
// dictionaries with their hash index, the `Value` handle, equality, deep copy
// and the file-name side table. Start at `dict_insert` for the dictionary
// rules (replace and move to the end, first match under ignore_case).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "node.h"
#include "platform.h"
#include "plist.h"

namespace plist {

void prefault(void* block, std::size_t bytes) noexcept {
    if (bytes >= 256 * 1024) platform::populate_pages(block, bytes);
}

// ---------------------------------------------------------------------------
// Block pool. Blocks up to kMaxPooled bytes come from per-thread free lists
// of 8-byte size classes, carved from chunks: malloc's own header and
// rounding would otherwise double the size of a tree of short strings.
// The first chunks are 64 KiB; from 256 KiB held on, chunks are large blocks
// of half what the pool holds (up to 16 MiB), so a large tree takes few of
// them, on huge pages.
// Chunks are never handed back; freed blocks are reused by later values.
// Under AddressSanitizer every block is a malloc of its own, so the sanitizer
// sees each one.

namespace {

void* checked_malloc(std::size_t bytes) { return large_alloc(bytes); }

thread_local Pool pool;  // zero-initialised, no constructor: cheap to reach

#ifndef PLIST_PLAIN_MALLOC
constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kLargeChunksFrom = 256 * 1024;
constexpr std::size_t kLastChunk = 16 * 1024 * 1024;
#endif

inline void* pool_alloc(std::size_t bytes) { return pool_alloc(pool, bytes); }
inline void pool_free(void* block, std::size_t bytes) noexcept { pool_free(pool, block, bytes); }

}  // namespace

Pool& thread_pool() noexcept { return pool; }

void* pool_refill(Pool& p, std::size_t size) {
#ifdef PLIST_PLAIN_MALLOC
    (void)p;
    return checked_malloc(size);
#else
    // The tail of the old chunk (under kMaxPooled bytes) is left unused.
    // A small tree takes small chunks; once the pool holds a little more,
    // chunks are large blocks, whose pages come only as they are used.
    std::size_t chunk =
        p.held < kLargeChunksFrom ? kFirstChunk : std::max(p.held / 2, platform::kLargeMappedFrom);
    if (chunk > kLastChunk) chunk = kLastChunk;
    chunk = large_size(chunk);
    p.cursor = static_cast<char*>(checked_malloc(chunk));
    p.end = p.cursor + chunk;
    p.held += chunk;
    void* r = p.cursor;
    p.cursor += size;
    return r;
#endif
}

void* node_alloc(std::size_t bytes) { return pool_alloc(bytes); }
void node_free(void* block, std::size_t bytes) noexcept { pool_free(block, bytes); }

// ---------------------------------------------------------------------------
// File names: a side table for the few nodes that carry one.

namespace {

struct NameTable {
    std::mutex lock;
    std::unordered_map<const Node*, std::string> names;
};

NameTable& name_table() {
    static NameTable* table = new NameTable;  // never destroyed: nodes may outlive statics
    return *table;
}

void forget_name(const Node* n) {
    NameTable& t = name_table();
    std::lock_guard<std::mutex> g(t.lock);
    t.names.erase(n);
}

const std::string kNoName;

}  // namespace

// ---------------------------------------------------------------------------
// Sizes and construction.

namespace {

std::size_t text_block_size(const TextNode* t) {
    return ((t->meta & kBig) ? 16 : 8) + t->length() + 1;
}

std::uint32_t inline_slots(const Node* n) { return n->meta >> kLenShift; }

std::size_t array_block_size(std::uint32_t slots) {
    return sizeof(ArrayNode) + std::size_t{slots} * sizeof(Node*);
}

std::size_t dict_block_size(std::uint32_t slots) {
    return sizeof(DictNode) + std::size_t{slots} * sizeof(DictEntry);
}

// Index slots: high 32 bits a tag, low 32 bits position + 1. The head of a
// group of case variants is tagged with the folded hash of its key, the
// group's other entries with kVariant and the exact hash of theirs.
using Slot = std::uint64_t;
constexpr std::uint32_t kVariant = 0x80000000u;

std::size_t index_size(const DictNode* d) { return std::size_t{1} << d->index_bits; }

// With kCaseLinks the index block goes on after its slots with the number of
// positions linked, then for each position two rings (see Ring) of two words
// each: the previous and the next member (position + 1; 0 when it is in no
// ring with another), the members of a ring going round in stored order.
constexpr std::size_t kLinkBytes = 4 * sizeof(std::uint32_t);  // per position

std::uint64_t case_link_count(const DictNode* d) {
    if (!(d->meta & kCaseLinks)) return 0;
    std::uint64_t n;
    std::memcpy(&n, reinterpret_cast<const Slot*>(d->index) + index_size(d), sizeof n);
    return n;
}

std::uint32_t* case_links(const DictNode* d) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<Slot*>(d->index) + index_size(d) + 1);
}

std::size_t index_block_bytes(const DictNode* d) {
    std::size_t bytes = index_size(d) * sizeof(Slot);
    if (d->meta & kCaseLinks) bytes += sizeof(Slot) + case_link_count(d) * kLinkBytes;
    return bytes;
}

void free_index(DictNode* d) noexcept {
    if (d->index_bits) large_free(d->index, index_block_bytes(d));
    d->index = nullptr;
    d->index_bits = 0;
    d->meta &= ~kCaseLinks;
}

// Containers keep their item counts in 32 bits.
constexpr std::size_t kMaxItems = 0xffffffffu;

std::uint32_t clamp_inline(std::size_t capacity) {
    if (capacity == 0) return 1;  // the first slot may have to hold a pointer
    return capacity > kMaxShortLen ? 1 : static_cast<std::uint32_t>(capacity);
}

}  // namespace

TextNode* make_text(Kind kind, std::string_view bytes) { return make_text(pool, kind, bytes); }

ArrayNode* make_array(std::size_t capacity) {
    std::uint32_t slots = clamp_inline(capacity);
    auto* a = static_cast<ArrayNode*>(pool_alloc(array_block_size(slots)));
    a->refs = 1;
    a->meta = static_cast<std::uint32_t>(Kind::array) | (slots << kLenShift);
    a->start = 0;
    a->size = 0;
    a->cap = slots;
    a->pad = 0;
    if (capacity > slots) {
        if (capacity > kMaxItems) capacity = kMaxItems;
        auto** items = static_cast<Node**>(checked_malloc(capacity * sizeof(Node*)));
        *reinterpret_cast<Node***>(a + 1) = items;
        a->meta |= kOnHeap;
        a->cap = static_cast<std::uint32_t>(capacity);
    }
    return a;
}

DictNode* make_dict(std::size_t capacity) {
    std::uint32_t slots = clamp_inline(capacity);
    auto* d = static_cast<DictNode*>(pool_alloc(dict_block_size(slots)));
    d->refs = 1;
    d->meta = static_cast<std::uint32_t>(Kind::dictionary) | (slots << kLenShift);
    d->used = 0;
    d->cap = slots;
    d->live = 0;
    d->index_bits = 0;
    d->index = nullptr;
    if (capacity > slots) {
        if (capacity > kMaxItems) capacity = kMaxItems;
        auto* entries = static_cast<DictEntry*>(checked_malloc(capacity * sizeof(DictEntry)));
        *reinterpret_cast<DictEntry**>(d + 1) = entries;
        d->meta |= kOnHeap;
        d->cap = static_cast<std::uint32_t>(capacity);
    }
    return d;
}

// ---------------------------------------------------------------------------
// Destruction: depth first, children from the last to the first, so that
// blocks reach the pool's free lists in about the reverse of the reader's
// allocation order and the next read, popping them, walks memory upwards as
// it did when the blocks were fresh. Below kDeepest levels the walk
// recurses; deeper containers wait on a list, so no depth of tree overflows
// the stack.

namespace {

constexpr int kDeepest = 256;

void free_text(TextNode* t) noexcept { pool_free(t, text_block_size(t)); }

void destroy_tree(Node* n, int depth, std::vector<Node*>& deferred) noexcept;

inline void drop(Node* child, int depth, std::vector<Node*>& deferred) noexcept {
    if (!child || --child->refs != 0) return;
    const std::uint32_t meta = child->meta;
#ifndef PLIST_PLAIN_MALLOC
    // A short text without a name, most of any tree, goes straight back to
    // its free list: header, bytes and NUL in 8-byte units.
    constexpr std::uint32_t kContainer = 0x2;  // set for arrays and dictionaries
    static_assert((static_cast<std::uint32_t>(Kind::array) & kContainer) != 0 &&
                  (static_cast<std::uint32_t>(Kind::dictionary) & kContainer) != 0 &&
                  (static_cast<std::uint32_t>(Kind::string) & kContainer) == 0 &&
                  (static_cast<std::uint32_t>(Kind::data) & kContainer) == 0);
    if (!(meta & (kContainer | kNamed | kBig))) {
        const std::size_t cls = ((meta >> kLenShift) + 16) >> 3;
        if (cls <= kMaxPooled / 8) {
            auto* b = reinterpret_cast<FreeBlock*>(child);
            b->next = pool.free_lists[cls];
            pool.free_lists[cls] = b;
            return;
        }
    }
#endif
    if (static_cast<Kind>(meta & kKindMask) <= Kind::data && !(meta & kNamed)) {
        free_text(static_cast<TextNode*>(child));
    } else if (depth < kDeepest) {
        destroy_tree(child, depth + 1, deferred);
    } else {
        try {
            deferred.push_back(child);
        } catch (...) {
            // No memory to defer it: leaking this subtree beats overflowing the stack.
        }
    }
}

void destroy_tree(Node* n, int depth, std::vector<Node*>& deferred) noexcept {
    if (n->meta & kNamed) forget_name(n);
    switch (n->kind()) {
        case Kind::string:
        case Kind::data:
            free_text(static_cast<TextNode*>(n));
            break;
        case Kind::array: {
            auto* a = static_cast<ArrayNode*>(n);
            Node** items = a->items();
            for (std::uint32_t i = a->size; i-- > 0;) drop(items[a->start + i], depth, deferred);
            if (a->meta & kOnHeap) large_free(items, std::size_t{a->cap} * sizeof(Node*));
            pool_free(a, array_block_size(inline_slots(a)));
            break;
        }
        case Kind::dictionary: {
            auto* d = static_cast<DictNode*>(n);
            DictEntry* e = d->entries();
            for (std::uint32_t i = d->used; i-- > 0;) {
                if (!e[i].key) continue;
                drop(e[i].value, depth, deferred);
                drop(e[i].key, depth, deferred);
            }
            if (d->meta & kOnHeap) large_free(e, std::size_t{d->cap} * sizeof(DictEntry));
            free_index(d);
            pool_free(d, dict_block_size(inline_slots(d)));
            break;
        }
    }
}

}  // namespace

void destroy(Node* n) noexcept {
    std::vector<Node*> deferred;
    destroy_tree(n, 0, deferred);
    while (!deferred.empty()) {
        Node* next = deferred.back();
        deferred.pop_back();
        destroy_tree(next, 0, deferred);
    }
}

// ---------------------------------------------------------------------------
// Arrays.

void array_push(ArrayNode* a, Node* element) {
    if (a->start + a->size == a->cap) {
        Node** items = a->items();
        if (a->start > 0 && a->start >= a->size) {
            // More room was drained from the front than is in use: slide down.
            std::memmove(items, items + a->start, a->size * sizeof(Node*));
            a->start = 0;
        } else {
            if (a->size >= kMaxItems) {
                release(element);
                return;
            }
            std::size_t cap = std::size_t{a->size} * 2;
            if (cap < 4) cap = 4;
            if (cap > kMaxItems) cap = kMaxItems;
            auto* grown = static_cast<Node**>(checked_malloc(cap * sizeof(Node*)));
            std::memcpy(grown, items + a->start, a->size * sizeof(Node*));
            if (a->meta & kOnHeap) large_free(items, std::size_t{a->cap} * sizeof(Node*));
            *reinterpret_cast<Node***>(a + 1) = grown;
            a->meta |= kOnHeap;
            a->cap = static_cast<std::uint32_t>(cap);
            a->start = 0;
        }
    }
    a->items()[a->start + a->size++] = element;
}

// ---------------------------------------------------------------------------
// Dictionaries.

namespace {

inline bool key_matches(const Node* key, std::string_view want, Compare cmp) {
    std::string_view have = text_of(key);
    if (have.size() != want.size()) return false;
    if (cmp == Compare::exact) return std::memcmp(have.data(), want.data(), want.size()) == 0;
    return equal_ignore_case(have, want);
}

inline Slot make_slot(std::uint32_t hash, std::uint32_t pos) {
    return (Slot{hash} << 32) | (Slot{pos} + 1);
}
inline std::uint32_t slot_pos(Slot s) { return static_cast<std::uint32_t>(s) - 1; }
inline std::uint32_t slot_hash(Slot s) { return static_cast<std::uint32_t>(s >> 32); }

inline Slot* slots_of(const DictNode* d) { return reinterpret_cast<Slot*>(d->index); }

inline std::uint32_t variant_tag(std::string_view key) { return key_hash<false>(key) | kVariant; }

void index_put(DictNode* d, std::uint32_t hash, std::uint32_t pos) {
    Slot* s = slots_of(d);
    std::size_t mask = index_size(d) - 1;
    std::size_t i = hash & mask;
    while (s[i]) i = (i + 1) & mask;
    s[i] = make_slot(hash, pos);
}

// Points the slot of entry `pos` at entry `to` instead.
void index_move(DictNode* d, std::uint32_t hash, std::uint32_t pos, std::uint32_t to) {
    Slot* s = slots_of(d);
    std::size_t mask = index_size(d) - 1;
    std::size_t i = hash & mask;
    while (slot_pos(s[i]) != pos) i = (i + 1) & mask;
    s[i] = make_slot(hash, to);
}

// Removes the slot of entry `pos` (linear probing, backward-shift deletion).
void index_erase(DictNode* d, std::uint32_t hash, std::uint32_t pos) {
    Slot* s = slots_of(d);
    std::size_t mask = index_size(d) - 1;
    std::size_t i = hash & mask;
    while (slot_pos(s[i]) != pos) i = (i + 1) & mask;
    std::size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (!s[j]) break;
        std::size_t home = slot_hash(s[j]) & mask;
        // Move s[j] into the hole at i unless its home lies cyclically in (i, j].
        bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            s[i] = s[j];
            i = j;
        }
    }
    s[i] = 0;
}

inline std::string_view text_of(std::string_view text) { return text; }

// The head of the group of `key` (the first entry, in stored order, whose
// key equals it ignoring case), or -1 with `at` on the free slot that ends
// the chain. `exact` tells whether the head's key is `key` byte for byte.
// `key` is a text or a key node, whose bytes are then reached only when a
// slot's hash matches: a reader's large dictionary would otherwise wait for
// each key's node.
template <class Key>
inline std::ptrdiff_t probe_group(const DictNode* d, Key key, std::uint32_t hash, std::size_t& at,
                                  bool& exact) {
    const Slot* s = slots_of(d);
    const DictEntry* e = d->entries();
    const std::size_t mask = index_size(d) - 1;
    for (at = hash & mask; s[at]; at = (at + 1) & mask) {
        if (slot_hash(s[at]) != hash) continue;
        const std::uint32_t pos = slot_pos(s[at]);
        const std::string_view have = text_of(e[pos].key);
        const std::string_view want = text_of(key);
        if (have.size() != want.size()) continue;
        ++key_comparisons;
        exact = std::memcmp(have.data(), want.data(), want.size()) == 0;
        if (exact || equal_ignore_case(have, want)) return pos;
    }
    return -1;
}

// The group member (not its head) whose key is `key` byte for byte, the
// first of them in stored order, or -1; `tag` is variant_tag(key).
std::ptrdiff_t find_variant(const DictNode* d, std::string_view key, std::uint32_t tag) {
    const Slot* s = slots_of(d);
    const DictEntry* e = d->entries();
    const std::size_t mask = index_size(d) - 1;
    for (std::size_t i = tag & mask; s[i]; i = (i + 1) & mask) {
        if (slot_hash(s[i]) != tag) continue;
        ++key_comparisons;
        if (key_matches(e[slot_pos(s[i])].key, key, Compare::exact)) return slot_pos(s[i]);
    }
    return -1;
}

// The two rings of case_links: the entries whose keys are equal ignoring
// case, and those whose keys are the same bytes (a case-insensitive insert
// may leave a key twice).
enum Ring : std::size_t { kFolded = 0, kSame = 1 };

inline std::uint32_t* link_of(const DictNode* d, Ring r, std::uint32_t pos) {
    return case_links(d) + 4 * std::size_t{pos} + 2 * r;
}
inline bool in_ring(const DictNode* d, Ring r, std::uint32_t pos) {
    return pos < case_link_count(d) && link_of(d, r, pos)[0] != 0;
}
inline std::uint32_t ring_prev(const DictNode* d, Ring r, std::uint32_t pos) {
    return link_of(d, r, pos)[0] - 1;
}
inline std::uint32_t ring_next(const DictNode* d, Ring r, std::uint32_t pos) {
    return link_of(d, r, pos)[1] - 1;
}
inline void set_links(DictNode* d, Ring r, std::uint32_t pos, std::uint32_t prev,
                      std::uint32_t next) {
    link_of(d, r, pos)[0] = prev + 1;
    link_of(d, r, pos)[1] = next + 1;
}
// Whether `pos` comes first in stored order among the members of its ring.
inline bool ring_first(const DictNode* d, Ring r, std::uint32_t pos) {
    return !in_ring(d, r, pos) || ring_prev(d, r, pos) > pos;
}

// Adds `pos`, stored after every member of the ring of `first`, to that ring.
void ring_join(DictNode* d, Ring r, std::uint32_t first, std::uint32_t pos) {
    if (!in_ring(d, r, first)) {
        set_links(d, r, first, pos, pos);
        set_links(d, r, pos, first, first);
        return;
    }
    const std::uint32_t last = ring_prev(d, r, first);
    link_of(d, r, last)[1] = pos + 1;
    set_links(d, r, pos, last, first);
    link_of(d, r, first)[0] = pos + 1;
}

void ring_leave(DictNode* d, Ring r, std::uint32_t pos) {
    if (!in_ring(d, r, pos)) return;
    const std::uint32_t prev = ring_prev(d, r, pos);
    const std::uint32_t next = ring_next(d, r, pos);
    if (prev == next) {
        link_of(d, r, prev)[0] = link_of(d, r, prev)[1] = 0;  // the other one stands alone again
    } else {
        link_of(d, r, prev)[1] = next + 1;
        link_of(d, r, next)[0] = prev + 1;
    }
    link_of(d, r, pos)[0] = link_of(d, r, pos)[1] = 0;
}

// reserve_links when the case links are to be made or grown.
[[gnu::noinline]] bool grow_links(DictNode* d, std::uint32_t pos) noexcept {
    const std::uint64_t have = case_link_count(d);
    const std::uint64_t count = std::max<std::uint64_t>(d->cap, std::uint64_t{pos} + 1);
    const std::size_t slot_bytes = index_size(d) * sizeof(Slot);
    char* block;
    try {
        block = static_cast<char*>(large_alloc(slot_bytes + sizeof(Slot) + count * kLinkBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(block, d->index, slot_bytes);
    std::memcpy(block + slot_bytes, &count, sizeof count);
    char* links = block + slot_bytes + sizeof(Slot);
    const std::size_t kept = have * kLinkBytes;
    if (kept) std::memcpy(links, case_links(d), kept);
    std::memset(links + kept, 0, (count - have) * kLinkBytes);
    large_free(d->index, index_block_bytes(d));
    d->index = reinterpret_cast<std::uint32_t*>(block);
    d->meta |= kCaseLinks;
    return true;
}

// Room in the case links for position `pos` (and every other position of
// the entry block); false, the index unchanged, when there is no memory.
inline bool reserve_links(DictNode* d, std::uint32_t pos) noexcept {
    return pos < case_link_count(d) || grow_links(d, pos);
}

// The first entry, in stored order, whose key is `key` byte for byte, in the
// group headed by `head`; -1 when there is none.
std::ptrdiff_t first_same(const DictNode* d, std::string_view key, std::uint32_t head) {
    ++key_comparisons;
    if (key_matches(d->entries()[head].key, key, Compare::exact)) return head;
    return in_ring(d, kFolded, head) ? find_variant(d, key, variant_tag(key)) : -1;
}

// Adds entry `pos`, stored after every member of the group headed by `head`,
// to that group: to its rings and, when it is the first of its bytes there
// (`same`, the first entry of its bytes, is -1), to the index under `tag`
// (its variant_tag). Needs reserve_links first.
void join_group(DictNode* d, std::uint32_t head, std::uint32_t pos, std::ptrdiff_t same,
                std::uint32_t tag) {
    ring_join(d, kFolded, head, pos);
    if (same >= 0) {
        ring_join(d, kSame, static_cast<std::uint32_t>(same), pos);
    } else {
        index_put(d, tag, pos);
    }
}

// join_group for an entry whose key may be in the group already.
void join_group(DictNode* d, std::uint32_t head, std::uint32_t pos) {
    const std::string_view key = text_of(d->entries()[pos].key);
    join_group(d, head, pos, first_same(d, key, head), variant_tag(key));
}

// Builds a fresh index big enough for `room` live entries at most 3/4 full.
// Without memory for the case links it leaves the dictionary without an
// index, which lookups then do without.
void index_rebuild(DictNode* d, std::size_t room) {
    std::uint32_t bits = 4;
    while ((std::size_t{1} << bits) * 3 / 4 < room) ++bits;
    free_index(d);
    d->index =
        static_cast<std::uint32_t*>(large_alloc((std::size_t{1} << bits) * sizeof(Slot), true));
    d->index_bits = bits;
    const DictEntry* e = d->entries();
    for (std::uint32_t i = 0; i < d->used; ++i) {
        if (!e[i].key) continue;
        const std::string_view key = text_of(e[i].key);
        const std::uint32_t hash = folded_hash(key);
        std::size_t at;
        bool exact;
        const std::ptrdiff_t head = probe_group(d, key, hash, at, exact);
        if (head < 0) {
            slots_of(d)[at] = make_slot(hash, i);
        } else if (reserve_links(d, i)) {
            join_group(d, static_cast<std::uint32_t>(head), i);
        } else {
            free_index(d);
            return;
        }
    }
}

// Where the entry that a lookup matched stands, and the head of its group.
struct Match {
    std::ptrdiff_t pos = -1;   // the entry that matches under the comparison
    std::ptrdiff_t head = -1;  // the head of the key's group (dictionaries with an index)
};

Match find_hashed(const DictNode* d, std::string_view key, std::uint32_t hash, Compare cmp) {
    if (!d->index_bits) {
        const DictEntry* e = d->entries();
        for (std::uint32_t i = 0; i < d->used; ++i) {
            if (e[i].key && key_matches(e[i].key, key, cmp)) return {i, -1};
        }
        return {};
    }
    std::size_t at;
    bool exact = false;
    const std::ptrdiff_t head = probe_group(d, key, hash, at, exact);
    if (head < 0 || exact || cmp == Compare::ignore_case) return {head, head};
    const bool grouped = in_ring(d, kFolded, static_cast<std::uint32_t>(head));
    return {grouped ? find_variant(d, key, variant_tag(key)) : -1, head};
}

// Makes room for one more entry at the end: squeezes out tombstones when at
// least half the block is tombstones, else grows the block. Returns whether
// entries changed position.
bool make_room(DictNode* d) {
    if (d->used < d->cap) return false;
    DictEntry* e = d->entries();
    if (d->live <= d->cap / 2 && d->live < d->used) {
        std::uint32_t out = 0;
        for (std::uint32_t i = 0; i < d->used; ++i) {
            if (e[i].key) e[out++] = e[i];
        }
        d->used = out;
        if (d->index_bits) index_rebuild(d, d->live + 1);
        return true;
    }
    if (d->cap >= kMaxItems) throw std::length_error("dictionary too large");
    std::size_t cap = std::size_t{d->live} * 2;
    if (cap < 4) cap = 4;
    if (cap > kMaxItems) cap = kMaxItems;
    auto* grown = static_cast<DictEntry*>(checked_malloc(cap * sizeof(DictEntry)));
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < d->used; ++i) {
        if (e[i].key) grown[out++] = e[i];
    }
    bool moved = out != d->used;
    if (d->meta & kOnHeap) large_free(e, std::size_t{d->cap} * sizeof(DictEntry));
    *reinterpret_cast<DictEntry**>(d + 1) = grown;
    d->meta |= kOnHeap;
    d->cap = static_cast<std::uint32_t>(cap);
    d->used = out;
    if (d->index_bits && moved) index_rebuild(d, cap);
    return moved;
}

// Adds an entry at the end, to the group of `head` when that is not -1.
void append_entry(DictNode* d, Node* key, Node* value, std::uint32_t hash, std::ptrdiff_t head) {
    if (make_room(d) && head >= 0 && d->index_bits) {
        std::size_t at;
        bool exact;
        head = probe_group(d, key, hash, at, exact);
    }
    const std::uint32_t pos = d->used;
    if (d->index_bits && head >= 0 && !reserve_links(d, pos)) free_index(d);
    d->entries()[pos] = {key, value};
    ++d->used;
    ++d->live;
    if (d->index_bits) {
        if (std::size_t{d->live} > index_size(d) * 3 / 4) {
            index_rebuild(d, std::size_t{d->live} * 2);
        } else if (head < 0) {
            index_put(d, hash, pos);
        } else {
            join_group(d, static_cast<std::uint32_t>(head), pos);
        }
    } else if (d->live > kSmallDict) {
        index_rebuild(d, d->cap > d->live ? d->cap : d->live);
    }
}

// Removes entry `pos`, whose group has the head `head`, under the folded
// hash of its key; returns the head of that group afterwards (-1: none left).
std::ptrdiff_t erase_at(DictNode* d, std::uint32_t pos, std::uint32_t hash, std::ptrdiff_t head) {
    DictEntry* e = d->entries();
    if (d->index_bits) {
        // The next entry of the same bytes, which takes over from `pos` in
        // the index when `pos` is the first of them.
        std::ptrdiff_t same = -1;
        if (in_ring(d, kSame, pos)) same = ring_next(d, kSame, pos);
        if (!in_ring(d, kFolded, pos)) {
            index_erase(d, hash, pos);
            head = -1;
        } else if (ring_first(d, kFolded, pos)) {
            // The head of a group: the next member takes its slot.
            const std::uint32_t next = ring_next(d, kFolded, pos);
            if (next != same) index_erase(d, variant_tag(text_of(e[next].key)), next);
            index_move(d, hash, pos, next);
            if (same >= 0 && same != next) {
                index_put(d, variant_tag(text_of(e[pos].key)), static_cast<std::uint32_t>(same));
            }
            head = next;
        } else if (ring_first(d, kSame, pos)) {
            const std::uint32_t tag = variant_tag(text_of(e[pos].key));
            if (same >= 0) {
                index_move(d, tag, pos, static_cast<std::uint32_t>(same));
            } else {
                index_erase(d, tag, pos);
            }
        }
        ring_leave(d, kFolded, pos);
        ring_leave(d, kSame, pos);
    }
    Node* key = e[pos].key;
    Node* value = e[pos].value;
    e[pos].key = nullptr;
    e[pos].value = nullptr;
    --d->live;
    if (pos + 1 == d->used) --d->used;  // a removed last entry needs no tombstone
    if (d->live == 0) d->used = 0;
    release(key);
    release(value);
    return head;
}

// dict_fill from pair `from` on, for a dictionary without an index: each
// key looked for by a walk of the entries. `seen`: see dict_fill (all ones:
// look for every key).
[[gnu::always_inline]] inline void fill_unindexed(DictNode* d, Node* const* pairs, std::size_t from,
                                                  std::size_t n, std::uint64_t seen) {
    DictEntry* e = d->entries();
    for (std::size_t i = from; i < n; ++i) {
        Node* key = pairs[2 * i];
        std::string_view k = text_of(key);
        unsigned mark = static_cast<unsigned>(k.size());
        if (!k.empty()) {
            mark += static_cast<unsigned char>(k.front()) * 7u +
                    static_cast<unsigned char>(k.back()) * 3u;
        }
        const std::uint64_t bit = std::uint64_t{1} << (mark & 63);
        if (seen & bit) {
            std::uint32_t j = 0;
            while (j < d->used && !(e[j].key && key_matches(e[j].key, k, Compare::exact))) ++j;
            if (j < d->used) erase_at(d, j, 0, -1);
        }
        seen |= bit;
        e[d->used++] = {key, pairs[2 * i + 1]};
        ++d->live;
    }
}

// dict_fill for a key whose group, headed by `head`, is in the dictionary
// already (`exact`: the head is the key byte for byte): replaces the entry
// of the same bytes, if any, and adds the key to the group. Returns false,
// having changed nothing, when there is no memory for the case links.
[[gnu::noinline]] bool fill_grouped(DictNode* d, Node* key, Node* value, std::uint32_t hash,
                                    std::uint32_t head, bool exact) {
    const std::string_view k = text_of(key);
    const std::uint32_t tag = variant_tag(k);
    std::ptrdiff_t same = -1;
    if (exact) {
        same = head;
    } else if (in_ring(d, kFolded, head)) {
        same = find_variant(d, k, tag);
    }
    const bool group_stays = !exact || in_ring(d, kFolded, head);
    if (group_stays && !reserve_links(d, d->used)) return false;
    std::ptrdiff_t now = head;
    std::ptrdiff_t same_after = -1;  // the first of the key's bytes once `same` is gone
    if (same >= 0) {
        const auto replaced = static_cast<std::uint32_t>(same);
        if (in_ring(d, kSame, replaced)) same_after = ring_next(d, kSame, replaced);
        now = erase_at(d, replaced, hash, head);
    }
    const std::uint32_t at = d->used;
    d->entries()[at] = {key, value};
    ++d->used;
    ++d->live;
    if (now < 0) {
        index_put(d, hash, at);
    } else {
        join_group(d, static_cast<std::uint32_t>(now), at, same_after, tag);
    }
    return true;
}

}  // namespace

void dict_fill(DictNode* d, Node* const* pairs, const std::uint32_t* hashes, std::size_t n) {
    if (n <= kSmallDict) {
        // A key is looked for among the earlier ones only when a bit taken
        // from its length and its first and last bytes was seen before:
        // nearly every key of a file is new.
        fill_unindexed(d, pairs, 0, n, 0);
        return;
    }
    index_rebuild(d, n);  // the only step that may throw
    DictEntry* e = d->entries();
    Slot* s = slots_of(d);
    const std::size_t mask = index_size(d) - 1;
    // Slots are fetched a few keys ahead: in a large index nearly every
    // probe would otherwise wait for memory.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n && i < kAhead; ++i) __builtin_prefetch(&s[hashes[i] & mask], 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(&s[hashes[i + kAhead] & mask], 1);
        Node* key = pairs[2 * i];
        const std::uint32_t hash = hashes[i];
        // One probe finds the key's group, or the free slot for a new one.
        std::size_t at;
        bool exact = false;
        const std::ptrdiff_t head = probe_group(d, key, hash, at, exact);
        if (head < 0) {
            s[at] = make_slot(hash, d->used);
            e[d->used++] = {key, pairs[2 * i + 1]};
            ++d->live;
            continue;
        }
        if (!fill_grouped(d, key, pairs[2 * i + 1], hash, static_cast<std::uint32_t>(head),
                          exact)) {
            // No memory for the case links: the rest goes without an index.
            free_index(d);
            fill_unindexed(d, pairs, i, n, ~std::uint64_t{0});
            return;
        }
        s = slots_of(d);  // the case links may have moved the index block
    }
}

std::ptrdiff_t dict_find(const DictNode* d, std::string_view key, Compare cmp) {
    return find_hashed(d, key, d->index_bits ? folded_hash(key) : 0, cmp).pos;
}

void dict_insert(DictNode* d, Node* key, Node* value, Compare cmp) {
    std::string_view k = text_of(key);
    // Small dictionaries have no index and need no hash: a new index hashes
    // every key itself.
    std::uint32_t hash = d->index_bits ? folded_hash(k) : 0;
    const Match found = find_hashed(d, k, hash, cmp);
    std::ptrdiff_t head = found.head;
    if (found.pos >= 0) {
        // The matched key may differ in letter case from `k`: its folded hash is the same.
        head = erase_at(d, static_cast<std::uint32_t>(found.pos), hash, head);
    }
    append_entry(d, key, value, hash, head);
}

// ---------------------------------------------------------------------------
// Value.

Value::Value(const Value& other) noexcept : node_(other.node_) { retain(node_); }
Value::Value(Value&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
Value& Value::operator=(const Value& other) noexcept {
    retain(other.node_);
    release(node_);
    node_ = other.node_;
    return *this;
}
Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        release(node_);
        node_ = other.node_;
        other.node_ = nullptr;
    }
    return *this;
}
Value::~Value() { release(node_); }

Value Value::string(std::string_view text) { return Value(make_text(Kind::string, text)); }
Value Value::data(std::string_view bytes) { return Value(make_text(Kind::data, bytes)); }

Value Value::array(std::vector<Value> elements) {
    ArrayNode* a = make_array(elements.size());
    Value result(a);
    for (Value& v : elements) {
        if (v) array_push(a, Access::take(v));
    }
    return result;
}

Value Value::dictionary() { return Value(make_dict(0)); }

bool Value::is_string() const noexcept { return node_ && node_->kind() == Kind::string; }
bool Value::is_data() const noexcept { return node_ && node_->kind() == Kind::data; }
bool Value::is_array() const noexcept { return node_ && node_->kind() == Kind::array; }
bool Value::is_dictionary() const noexcept { return node_ && node_->kind() == Kind::dictionary; }
Kind Value::kind() const { return node_ ? node_->kind() : Kind::string; }

std::string_view Value::text() const noexcept {
    if (!is_string() && !is_data()) return {};
    return text_of(node_);
}

std::size_t Value::size() const noexcept {
    if (is_array()) return static_cast<const ArrayNode*>(node_)->size;
    if (is_dictionary()) return static_cast<const DictNode*>(node_)->live;
    return 0;
}

Value Value::at(std::size_t index) const {
    if (!is_array()) return {};
    auto* a = static_cast<const ArrayNode*>(node_);
    if (index >= a->size) return {};
    return Access::share(a->items()[a->start + index]);
}

void Value::append(Value element) {
    if (!is_array() || !element) return;
    array_push(static_cast<ArrayNode*>(node_), Access::take(element));
}

void Value::remove_at(std::size_t index) {
    if (!is_array()) return;
    auto* a = static_cast<ArrayNode*>(node_);
    if (index >= a->size) return;
    Node** items = a->items() + a->start;
    Node* gone = items[index];
    if (index == 0) {
        ++a->start;
    } else {
        std::memmove(items + index, items + index + 1, (a->size - index - 1) * sizeof(Node*));
    }
    if (--a->size == 0) a->start = 0;
    release(gone);
}

Value Value::get(std::string_view key, Compare cmp) const {
    if (!is_dictionary()) return {};
    auto* d = static_cast<const DictNode*>(node_);
    std::ptrdiff_t pos = dict_find(d, key, cmp);
    if (pos < 0) return {};
    return Access::share(d->entries()[pos].value);
}

Value Value::get(const Value& key, Compare cmp) const {
    if (!key.is_string()) return {};
    return get(key.text(), cmp);
}

void Value::insert(std::string_view key, Value value, Compare cmp) {
    if (!is_dictionary() || !value) return;
    insert(Value::string(key), std::move(value), cmp);
}

void Value::insert(const Value& key, Value value, Compare cmp) {
    if (!is_dictionary() || !key.is_string() || !value) return;
    retain(key.node_);
    dict_insert(static_cast<DictNode*>(node_), key.node_, Access::take(value), cmp);
}

bool Value::remove(std::string_view key, Compare cmp) {
    if (!is_dictionary()) return false;
    auto* d = static_cast<DictNode*>(node_);
    std::uint32_t hash = d->index_bits ? folded_hash(key) : 0;
    const Match found = find_hashed(d, key, hash, cmp);
    if (found.pos < 0) return false;
    erase_at(d, static_cast<std::uint32_t>(found.pos), hash, found.head);
    return true;
}

Value Value::keys() const {
    if (!is_dictionary()) return array();
    auto* d = static_cast<const DictNode*>(node_);
    ArrayNode* a = make_array(d->live);
    Value result(a);
    const DictEntry* e = d->entries();
    for (std::uint32_t i = 0; i < d->used; ++i) {
        if (!e[i].key) continue;
        retain(e[i].key);
        array_push(a, e[i].key);
    }
    return result;
}

std::vector<Value::Entry> Value::entries() const {
    std::vector<Entry> out;
    if (!is_dictionary()) return out;
    auto* d = static_cast<const DictNode*>(node_);
    out.reserve(d->live);
    prefault(out.data(), out.capacity() * sizeof(Entry));
    const DictEntry* e = d->entries();
    for (std::uint32_t i = 0; i < d->used; ++i) {
        if (e[i].key) out.push_back({Access::share(e[i].key), Access::share(e[i].value)});
    }
    return out;
}

void Value::for_each_entry_(void* context, void (*visit)(void*, const Value&, const Value&)) const {
    if (!is_dictionary()) return;
    // Handles that own no reference: they are given back before they could
    // release one, also when `visit` throws.
    struct Lent {
        Value handle;
        ~Lent() { Access::take(handle); }
    };
    auto* d = static_cast<const DictNode*>(node_);
    const DictEntry* e = d->entries();
    for (std::uint32_t i = 0; i < d->used; ++i) {
        if (!e[i].key) continue;
        const Lent key{Access::adopt(e[i].key)};
        const Lent value{Access::adopt(e[i].value)};
        visit(context, key.handle, value.handle);
    }
}

const std::string& Value::filename() const {
    if (!node_ || !(node_->meta & kNamed)) return kNoName;
    NameTable& t = name_table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.names.find(node_);
    return it == t.names.end() ? kNoName : it->second;
}

void Value::set_filename(std::string path) {
    if (!node_) return;
    NameTable& t = name_table();
    std::lock_guard<std::mutex> g(t.lock);
    if (path.empty()) {
        t.names.erase(node_);
        node_->meta &= ~kNamed;
        return;
    }
    t.names[node_] = std::move(path);
    node_->meta |= kNamed;
}

namespace {

Node* copy_node(const Node* n) {
    switch (n->kind()) {
        case Kind::string:
        case Kind::data:
            return make_text(n->kind(), text_of(n));
        case Kind::array: {
            auto* a = static_cast<const ArrayNode*>(n);
            ArrayNode* c = make_array(a->size);
            Value guard = Access::adopt(c);  // frees the partial copy if an allocation throws
            Node* const* items = a->items() + a->start;
            for (std::uint32_t i = 0; i < a->size; ++i) array_push(c, copy_node(items[i]));
            Access::take(guard);
            return c;
        }
        case Kind::dictionary: {
            auto* d = static_cast<const DictNode*>(n);
            DictNode* c = make_dict(d->live);
            Value guard = Access::adopt(c);
            const DictEntry* e = d->entries();
            DictEntry* out = c->entries();
            for (std::uint32_t i = 0; i < d->used; ++i) {
                if (!e[i].key) continue;
                Value key = Access::adopt(copy_node(e[i].key));
                Value value = Access::adopt(copy_node(e[i].value));
                out[c->used++] = {Access::take(key), Access::take(value)};
                ++c->live;
            }
            // The entries come over as they stand (a key left twice by a
            // case-insensitive insert included), and one index is built at
            // the end.
            if (c->live > kSmallDict) index_rebuild(c, c->live);
            Access::take(guard);
            return c;
        }
    }
    return nullptr;
}

bool equal_nodes(const Node* a, const Node* b, Compare cmp) {
    if (a == b) return true;
    if (a->kind() != b->kind()) return false;
    switch (a->kind()) {
        case Kind::string:
            if (cmp == Compare::ignore_case) return equal_ignore_case(text_of(a), text_of(b));
            return text_of(a) == text_of(b);
        case Kind::data:
            return text_of(a) == text_of(b);
        case Kind::array: {
            auto* x = static_cast<const ArrayNode*>(a);
            auto* y = static_cast<const ArrayNode*>(b);
            if (x->size != y->size) return false;
            Node* const* xi = x->items() + x->start;
            Node* const* yi = y->items() + y->start;
            for (std::uint32_t i = 0; i < x->size; ++i) {
                if (!equal_nodes(xi[i], yi[i], cmp)) return false;
            }
            return true;
        }
        case Kind::dictionary: {
            auto* x = static_cast<const DictNode*>(a);
            auto* y = static_cast<const DictNode*>(b);
            if (x->live != y->live) return false;
            const DictEntry* xe = x->entries();
            const DictEntry* ye = y->entries();
            std::uint32_t j = 0;
            for (std::uint32_t i = 0; i < x->used; ++i) {
                if (!xe[i].key) continue;
                while (!ye[j].key) ++j;
                if (!equal_nodes(xe[i].key, ye[j].key, cmp) ||
                    !equal_nodes(xe[i].value, ye[j].value, cmp)) {
                    return false;
                }
                ++j;
            }
            return true;
        }
    }
    return false;
}

}  // namespace

Value Value::deep_copy() const {
    if (!node_) return {};
    return Value(copy_node(node_));
}

bool equal(const Value& a, const Value& b, Compare cmp) {
    Node* x = Access::node(a);
    Node* y = Access::node(b);
    if (!x || !y) return x == y;
    return equal_nodes(x, y, cmp);
}

bool equal_ignore_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    std::size_t n = a.size();
    while (n >= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, p, 8);
        std::memcpy(&y, q, 8);
        if (x != y && fold8(x) != fold8(y)) return false;
        p += 8;
        q += 8;
        n -= 8;
    }
    for (; n; --n, ++p, ++q) {
        unsigned char c = static_cast<unsigned char>(*p);
        unsigned char d = static_cast<unsigned char>(*q);
        if (static_cast<unsigned>(c - 'A') < 26u) c += 32;
        if (static_cast<unsigned>(d - 'A') < 26u) d += 32;
        if (c != d) return false;
    }
    return true;
}

}  // namespace plist
