// Internal layout of property-list values, shared by the library's own files
// only. Start at `Node`: every value is one heap block that begins with a
// reference count and a word of kind, flags and (for short texts) length.
//
// The layout is compact on purpose: a parsed tree must stay within about three
// times its file's size, so there is no per-node std::string, no per-node file
// name (names live in a side table, flagged by `kNamed`), texts are stored
// inline after the header, and small blocks come from a size-class pool
// without malloc's per-block overhead. Reference counts are plain integers: a
// tree is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform.h"
#include "plist.h"

// Under AddressSanitizer every block is a malloc of its own, so that the
// sanitizer sees each one.
#if defined(__SANITIZE_ADDRESS__)
#define PLIST_PLAIN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLIST_PLAIN_MALLOC 1
#endif
#endif

namespace plist {

// Flags in Node::meta, above the two kind bits.
inline constexpr std::uint32_t kKindMask = 0x3;
inline constexpr std::uint32_t kNamed = 0x4;    // has an entry in the file-name table
inline constexpr std::uint32_t kBig = 0x8;      // text length kept in a 64-bit word
inline constexpr std::uint32_t kOnHeap = 0x10;  // container items moved to a separate block
inline constexpr unsigned kLenShift = 8;        // top 24 bits: a short text's length, or the
                                                // number of inline slots of a container
inline constexpr std::size_t kMaxShortLen = (std::size_t{1} << 24) - 1;
// A dictionary's index block goes on with the case links of its entries.
inline constexpr std::uint32_t kCaseLinks = 0x20;

struct Node {
    std::uint32_t refs;
    std::uint32_t meta;
    Kind kind() const noexcept { return static_cast<Kind>(meta & kKindMask); }
};

// String and data: header, [64-bit length when kBig], bytes, NUL.
struct TextNode : Node {
    std::size_t length() const noexcept {
        if (meta & kBig) {
            std::uint64_t n;
            std::memcpy(&n, reinterpret_cast<const char*>(this) + 8, 8);
            return static_cast<std::size_t>(n);
        }
        return meta >> kLenShift;
    }
    const char* bytes() const noexcept {
        return reinterpret_cast<const char*>(this) + ((meta & kBig) ? 16 : 8);
    }
    std::string_view view() const noexcept { return {bytes(), length()}; }
};

// Array: elements at items()[start .. start + size). Removing the first
// element only moves `start`, so draining an array from the front is linear.
struct ArrayNode : Node {
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t cap;
    std::uint32_t pad;
    // Items follow the header inline (at least one slot); once grown they
    // move to a block of their own whose address takes the first slot.
    Node** items() noexcept {
        auto* inl = reinterpret_cast<Node**>(this + 1);
        return (meta & kOnHeap) ? *reinterpret_cast<Node***>(inl) : inl;
    }
    Node* const* items() const noexcept { return const_cast<ArrayNode*>(this)->items(); }
};

struct DictEntry {
    Node* key;  // null: removed (a tombstone until the next compaction)
    Node* value;
};

// Dictionary: entries in stored order, removed ones left as tombstones and
// squeezed out when the block is full, so replacing a key is O(1) amortised.
// Dictionaries above kSmallDict entries get a hash index of entry positions.
// Keys equal but for letter case form a group, whose first entry in stored
// order (its head) stands in the index under the hash of the ASCII-folded
// key: that one probe answers a case-insensitive lookup, and an exact one
// for nearly every key. The group's other entries stand under the hash of
// their exact bytes, and the members of a group are linked in stored order
// (`kCaseLinks`), so that no lookup or insert walks the group: thousands of
// case variants of one key cost what as many different keys do.
struct DictNode : Node {
    std::uint32_t used;        // entries in use, tombstones included
    std::uint32_t cap;         // entries the block holds
    std::uint32_t live;        // entries that are not tombstones
    std::uint32_t index_bits;  // log2 of the index size; 0 = no index
    std::uint32_t* index;      // slots hold position + 1; 0 is empty
    // Entries follow inline (at least one), or, once grown, a block of their
    // own whose address takes the first inline entry.
    DictEntry* entries() noexcept {
        auto* inl = reinterpret_cast<DictEntry*>(this + 1);
        return (meta & kOnHeap) ? *reinterpret_cast<DictEntry**>(inl) : inl;
    }
    const DictEntry* entries() const noexcept { return const_cast<DictNode*>(this)->entries(); }
};

inline constexpr std::uint32_t kSmallDict = 16;

// Blocks outside the pool (a file's text, the pool's chunks, the entries and
// index of a big dictionary, the reader's stacks) are the platform's large
// blocks: a large tree would otherwise take a fault on every 4 KiB page as
// it fills, and in a short run such as the comparer's, clearing fresh pages
// costs a good part of the time.
using platform::large_alloc;
using platform::large_free;
using platform::large_size;
// Asks for all pages of a block at once (from 256 KiB up; a hint).
void prefault(void* block, std::size_t bytes) noexcept;

// The block pool (value.cpp): blocks up to kMaxPooled bytes come from
// per-thread free lists of 8-byte size classes, carved from larger chunks.
// The common paths are inline here so that the reader, which makes most
// blocks, allocates without a call; it takes `thread_pool()` once per read.
inline constexpr std::size_t kMaxPooled = 256;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* free_lists[kMaxPooled / 8 + 1];
    char* cursor;
    char* end;
    std::size_t held;  // bytes of all chunks so far
};

Pool& thread_pool() noexcept;
// Starts a new chunk and hands out `size` bytes of it.
void* pool_refill(Pool& p, std::size_t size);

inline void* pool_alloc(Pool& p, std::size_t bytes) {
#ifdef PLIST_PLAIN_MALLOC
    return pool_refill(p, bytes);
#else
    if (bytes > kMaxPooled) return large_alloc(bytes);
    std::size_t cls = (bytes + 7) >> 3;
    if (FreeBlock* b = p.free_lists[cls]) {
        p.free_lists[cls] = b->next;
        return b;
    }
    std::size_t size = cls << 3;
    if (static_cast<std::size_t>(p.end - p.cursor) < size) return pool_refill(p, size);
    void* r = p.cursor;
    p.cursor += size;
    return r;
#endif
}

inline void pool_free(Pool& p, void* block, std::size_t bytes) noexcept {
#ifdef PLIST_PLAIN_MALLOC
    (void)p;
    (void)bytes;
    std::free(block);
#else
    if (bytes > kMaxPooled) {
        large_free(block, bytes);
        return;
    }
    std::size_t cls = (bytes + 7) >> 3;
    auto* b = static_cast<FreeBlock*>(block);
    b->next = p.free_lists[cls];
    p.free_lists[cls] = b;
#endif
}

// Block allocation; `bytes` must be the same at free as at allocation.
void* node_alloc(std::size_t bytes);
void node_free(void* p, std::size_t bytes) noexcept;

inline void retain(Node* n) noexcept {
    if (n) ++n->refs;
}
void destroy(Node* n) noexcept;  // refs reached zero
inline void release(Node* n) noexcept {
    if (n && --n->refs == 0) destroy(n);
}

// Copies n bytes; the short texts that make up most of a tree go without a
// library call, as two fixed-size moves that may overlap.
inline void copy_short(char* out, const char* in, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + n - 8, 8);
        std::memcpy(out, &a, 8);
        std::memcpy(out + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t a, b;
        std::memcpy(&a, in, 4);
        std::memcpy(&b, in + n - 4, 4);
        std::memcpy(out, &a, 4);
        std::memcpy(out + n - 4, &b, 4);
    } else if (n > 0 && n < 4) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    } else if (n > 16) {
        std::memcpy(out, in, n);
    }
}

// Constructors of fresh nodes with one reference.
inline TextNode* make_text(Pool& pool, Kind kind, std::string_view bytes) {
    std::size_t n = bytes.size();
    bool big = n > kMaxShortLen;
    std::size_t header = big ? 16 : 8;
    auto* t = static_cast<TextNode*>(pool_alloc(pool, header + n + 1));
    t->refs = 1;
    t->meta = static_cast<std::uint32_t>(kind);
    if (big) {
        t->meta |= kBig;
        std::uint64_t n64 = n;
        std::memcpy(reinterpret_cast<char*>(t) + 8, &n64, 8);
    } else {
        t->meta |= static_cast<std::uint32_t>(n) << kLenShift;
    }
    char* out = reinterpret_cast<char*>(t) + header;
    copy_short(out, bytes.data(), n);
    out[n] = '\0';
    return t;
}
TextNode* make_text(Kind kind, std::string_view bytes);
ArrayNode* make_array(std::size_t capacity);
DictNode* make_dict(std::size_t capacity);

// Appends without taking a reference (the caller hands its own over).
void array_push(ArrayNode* a, Node* element);
// Inserts under `cmp`, replacing the first match and moving it to the end;
// takes over the caller's references to key and value.
void dict_insert(DictNode* d, Node* key, Node* value, Compare cmp);
// Fills a new dictionary (capacity at least `n`) from `n` key and value
// pairs, later keys replacing earlier equal ones as `dict_insert` does. When
// `n` is above kSmallDict, `hashes` holds the `folded_hash` of each key.
// Takes over the references once it returns; if it throws, it took none.
void dict_fill(DictNode* d, Node* const* pairs, const std::uint32_t* hashes, std::size_t n);
// Position of the first entry whose key matches, or -1.
std::ptrdiff_t dict_find(const DictNode* d, std::string_view key, Compare cmp);

inline std::string_view text_of(const Node* n) noexcept {
    return static_cast<const TextNode*>(n)->view();
}

// Sets bit 5 of every ASCII upper-case letter among eight bytes.
inline std::uint64_t fold8(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    std::uint64_t low7 = x & (0x7f * ones);
    std::uint64_t ge_a = low7 + (0x80 - 'A') * ones;
    std::uint64_t gt_z = low7 + (0x80 - 'Z' - 1) * ones;
    std::uint64_t upper = ge_a & ~gt_z & ~x & (0x80 * ones);
    return x | (upper >> 2);
}

// Hash of a key, with ASCII letters folded (`Fold`) or as it stands: 31 bits,
// so that the index can tell the slots of case variants by the top bit.
// Keys of up to 16 bytes, nearly all of them, take two loads that may
// overlap and no loop.
template <bool Fold>
inline std::uint32_t key_hash(std::string_view key) {
    const auto mix = [](std::uint64_t x) { return Fold ? fold8(x) : x; };
    const char* p = key.data();
    std::size_t n = key.size();
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    std::uint64_t a = 0, b = 0;
    if (n > 16) {
        for (; n > 16; p += 16, n -= 16) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + 8, 8);
            h = (h ^ mix(a)) * 0xff51afd7ed558ccdull;
            h = (h ^ (h >> 29) ^ mix(b)) * 0xc4ceb9fe1a85ec53ull;
        }
        // The last 16 bytes, overlapping those before.
        p += n;
        std::memcpy(&a, p - 16, 8);
        std::memcpy(&b, p - 8, 8);
    } else if (n >= 8) {
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        a = x;
        b = y;
    } else if (n > 0) {
        a = static_cast<unsigned char>(p[0]) |
            (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
            (std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16);
    }
    h = (h ^ mix(a)) * 0xff51afd7ed558ccdull;
    h = (h ^ (h >> 29) ^ mix(b)) * 0xc4ceb9fe1a85ec53ull;
    // The high half of a product depends on every bit of the factors.
    h = (h ^ (h >> 32)) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::uint32_t>(h >> 33);
}

// The index hash of a group's head: keys equal under either comparison get
// the same one.
inline std::uint32_t folded_hash(std::string_view key) { return key_hash<true>(key); }

// Key comparisons made through the index of large dictionaries by lookups
// and inserts on this thread: a count for tests that no chain is walked.
inline thread_local std::uint64_t key_comparisons = 0;

// The file form in the writer's own buffer (writer.cpp): a save writes it
// as it is, without copying a large text into a string first.
class TextBlock {
public:
    TextBlock(char* bytes, std::size_t size) noexcept : bytes_(bytes), size_(size) {}
    TextBlock(TextBlock&& other) noexcept : bytes_(other.bytes_), size_(other.size_) {
        other.bytes_ = nullptr;
        other.size_ = 0;
    }
    TextBlock& operator=(const TextBlock&) = delete;
    ~TextBlock() { std::free(bytes_); }
    std::string_view view() const noexcept { return {bytes_, size_}; }

private:
    char* bytes_;
    std::size_t size_;
};
// Throws std::bad_alloc.
TextBlock file_text_block(const Value& value);

// The reader behind read_text and read_file (reader.cpp); `from_file`
// chooses the wording of the empty-input error.
Parsed read_bytes(std::string_view text, bool from_file);

struct Access {
    static Node* node(const Value& v) noexcept { return v.node_; }
    static Value adopt(Node* n) noexcept { return Value(n); }
    static Value share(Node* n) noexcept {
        retain(n);
        return Value(n);
    }
    static Node* take(Value& v) noexcept {
        Node* n = v.node_;
        v.node_ = nullptr;
        return n;
    }
};

}  // namespace plist
