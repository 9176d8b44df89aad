// The text reader: one value from a text, with errors as positions. Start at
// `Reader::read`. The reader works on byte offsets and turns the offset of an
// error into a line and column only when one occurs, so the common path does
// no line counting. Children of the container being read wait on one shared
// stack and move into a block of exactly their number once it closes.
#include <cstring>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "node.h"
#include "plist.h"

namespace plist {

namespace {

constexpr int kMaxDepth = 512;

enum : unsigned char { kSpace = 1, kUnquoted = 2, kHex = 4 };

struct CharTable {
    unsigned char t[256] = {};
    constexpr CharTable() {
        for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'}) t[c] = kSpace;
        for (int c = 'a'; c <= 'z'; ++c) t[c] = kUnquoted;
        for (int c = 'A'; c <= 'Z'; ++c) t[c] = kUnquoted;
        for (int c = '0'; c <= '9'; ++c) t[c] = kUnquoted | kHex;
        for (int c = 'a'; c <= 'f'; ++c) t[c] |= kHex;
        for (int c = 'A'; c <= 'F'; ++c) t[c] |= kHex;
        for (unsigned char c : {'_', '$', '+', '-', '.', '/', ':'}) t[c] = kUnquoted;
    }
};
constexpr CharTable kChars;

inline bool is(unsigned char c, unsigned char cls) { return kChars.t[c] & cls; }

// Whether the first three of four bytes, as loaded from memory, are " = ".
inline bool equals_blank(std::uint32_t four) {
    constexpr unsigned char kWant[4] = {' ', '=', ' ', 0};
    constexpr unsigned char kMask[4] = {0xff, 0xff, 0xff, 0};
    std::uint32_t want, mask;
    std::memcpy(&want, kWant, 4);
    std::memcpy(&mask, kMask, 4);
    return (four & mask) == want;
}

struct HexTable {
    signed char v[256] = {};
    constexpr HexTable() {
        for (int c = 0; c < 256; ++c) v[c] = -1;
        for (int c = 0; c < 10; ++c) v['0' + c] = static_cast<signed char>(c);
        for (int c = 0; c < 6; ++c) {
            v['a' + c] = static_cast<signed char>(10 + c);
            v['A' + c] = static_cast<signed char>(10 + c);
        }
    }
};
constexpr HexTable kHexValue;

inline int hex_value(unsigned char c) { return kHexValue.v[c]; }

// Scanners for the three hot runs: white space, unquoted-string bytes, and
// the plain part of a quoted string. Each returns the first byte at or after
// `p` that ends the run (or `e`). With SSE2 they test sixteen bytes at once,
// which avoids a mispredicted branch at the end of most short runs.
#if defined(__SSE2__)
inline __m128i in_range(__m128i v, char lo, char hi) {
    // Moves [lo, hi] to the bottom of the signed range, where one compare
    // tells it from every other byte.
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + (hi - lo + 1))));
}

inline unsigned outside(__m128i member) {
    return ~static_cast<unsigned>(_mm_movemask_epi8(member)) & 0xffffu;
}
#endif

inline const char* scan_space(const char* p, const char* e) {
#if defined(__SSE2__)
    while (e - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), in_range(v, '\t', '\r'));
        if (unsigned stop = outside(m)) return p + __builtin_ctz(stop);
        p += 16;
    }
#endif
    while (p < e && is(static_cast<unsigned char>(*p), kSpace)) ++p;
    return p;
}

inline const char* scan_unquoted(const char* p, const char* e) {
#if defined(__SSE2__)
    while (e - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Letters of either case, then "- . / 0-9 :" (one range), "_ $ +".
        __m128i m = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        m = _mm_or_si128(m, in_range(v, '-', ':'));
        m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
        m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('$')));
        m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
        if (unsigned stop = outside(m)) return p + __builtin_ctz(stop);
        p += 16;
    }
#endif
    while (p < e && is(static_cast<unsigned char>(*p), kUnquoted)) ++p;
    return p;
}

inline const char* scan_plain_quoted(const char* p, const char* e) {
#if defined(__SSE2__)
    while (e - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                 _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
        if (unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(m))) {
            return p + __builtin_ctz(stop);
        }
        p += 16;
    }
#endif
    while (p < e && *p != '"' && *p != '\\') ++p;
    return p;
}

#if defined(__SSE2__)
// Decodes the eight hex digits at `p` into four bytes at `out`; false, with
// nothing written, when any of them is not a hex digit.
inline bool decode_hex8(const char* p, char* out) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = in_range(v, '0', '9');
    const __m128i letter = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'f');
    if ((_mm_movemask_epi8(_mm_or_si128(digit, letter)) & 0xff) != 0xff) return false;
    // A digit's value is its low four bits, a letter's those plus nine; each
    // 16-bit lane holds a high digit, then a low one.
    const __m128i value = _mm_add_epi8(_mm_and_si128(v, _mm_set1_epi8(0x0f)),
                                       _mm_and_si128(letter, _mm_set1_epi8(9)));
    const __m128i high = _mm_and_si128(value, _mm_set1_epi16(0x00ff));
    const __m128i low = _mm_srli_epi16(value, 8);
    const __m128i bytes = _mm_packus_epi16(_mm_or_si128(_mm_slli_epi16(high, 4), low), low);
    const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
    std::memcpy(out, &word, 4);
    return true;
}
#endif

void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// How a byte appears in a message: 'x' for visible ASCII, else its code.
std::string shown(const char* p, const char* end) {
    if (p >= end) return "end of input";
    unsigned char c = static_cast<unsigned char>(*p);
    if (c > 0x20 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
    static const char digits[] = "0123456789abcdef";
    return std::string("byte 0x") + digits[c >> 4] + digits[c & 15];
}

// The children of the containers being read, and the key hashes of the
// large dictionaries among them. It grows through large_alloc, so that the
// stack of a dictionary of a million entries gets its pages in large pieces
// rather than one fault at a time.
template <class T>
class Stack {
public:
    Stack() = default;
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    ~Stack() { large_free(items_, cap_ * sizeof(T)); }

    std::size_t size() const { return size_; }
    T* data() { return items_; }
    T* begin() { return items_; }
    T* end() { return items_ + size_; }
    T& operator[](std::size_t i) { return items_[i]; }
    void push_back(T item) {
        if (size_ == cap_) grow();
        items_[size_++] = item;
    }
    void resize(std::size_t smaller) { size_ = smaller; }
    // Room for `cap` items at least; must come before the first push.
    void reserve(std::size_t cap) {
        if (cap > cap_) grow(cap);
    }

private:
    [[gnu::noinline]] void grow(std::size_t cap = 0) {
        if (cap == 0) cap = cap_ ? cap_ * 2 : 256;
        cap = large_size(cap * sizeof(T)) / sizeof(T);  // all of a rounded block
        auto* grown = static_cast<T*>(large_alloc(cap * sizeof(T)));
        if (size_) std::memcpy(grown, items_, size_ * sizeof(T));
        large_free(items_, cap_ * sizeof(T));
        items_ = grown;
        cap_ = cap;
    }

    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

class Reader {
public:
    Reader(const char* begin, const char* end, bool from_file)
        : begin_(begin), p_(begin), end_(end), from_file_(from_file) {
        // A large text gets at once a stack big enough for nearly any file
        // (a dictionary entry takes some eight bytes of text at least): its
        // pages come only as they are used, and it never has to be copied.
        const auto guess = static_cast<std::size_t>(end - begin) / 8;
        if (guess * sizeof(Node*) >= platform::kLargeMappedFrom) stack_.reserve(guess);
    }

    ~Reader() {
        for (Node* n : stack_) release(n);
    }

    // One value, or none with `error` set.
    Value read(Error& error) {
        Node* root = nullptr;
        if (skip_space()) {
            if (p_ == end_) {
                fail(p_, from_file_ ? "empty file" : "empty text");
            } else if ((root = value(1))) {
                if (skip_space() && p_ != end_) {
                    fail(p_, "expected end of input after the value, saw " + shown(p_, end_));
                }
            }
        }
        if (failed_) {
            release(root);
            error.where = position(error_at_);
            error.what = std::move(error_what_);
            return {};
        }
        return Access::adopt(root);
    }

private:
    // Returns false on an unterminated comment. Hot: runs between any two
    // tokens.
    bool skip_space() {
        const char* p = p_;
        const char* e = end_;
        // Most gaps are empty or one blank (" = "); answer those first.
        if (p < e && !is(static_cast<unsigned char>(*p), kSpace)) {
            if (*p != '/') return true;
        } else if (e - p >= 2 && *p == ' ' && !is(static_cast<unsigned char>(p[1]), kSpace) &&
                   p[1] != '/') {
            p_ = p + 1;
            return true;
        }
        return skip_long_space();
    }

    // skip_space for a gap that is most likely a line break and indentation,
    // as before each entry of a file: straight to the scan.
    bool skip_long_space() {
        const char* p = p_;
        const char* e = end_;
        for (;;) {
            p = scan_space(p, e);
            if (e - p < 2 || p[0] != '/') break;
            if (p[1] == '/') {
                p += 2;
                const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
                p = nl ? static_cast<const char*>(nl) : e;
            } else if (p[1] == '*') {
                const char* open = p;
                p += 2;
                for (;;) {
                    const void* star = std::memchr(p, '*', static_cast<std::size_t>(e - p));
                    if (!star || static_cast<const char*>(star) + 1 >= e) {
                        p_ = e;
                        return fail(open, "unterminated comment");
                    }
                    p = static_cast<const char*>(star) + 1;
                    if (*p == '/') break;
                }
                ++p;
            } else {
                break;
            }
        }
        p_ = p;
        return true;
    }

    bool fail(const char* at, std::string what) {
        if (!failed_) {
            failed_ = true;
            error_at_ = at;
            error_what_ = std::move(what);
        }
        return false;
    }

    Position position(const char* at) const {
        Position pos{1, 1};
        const char* line_start = begin_;
        for (const char* q = begin_; q < at; ++q) {
            if (*q == '\n') {
                ++pos.line;
                line_start = q + 1;
            }
        }
        pos.column = static_cast<int>(at - line_start) + 1;
        return pos;
    }

    // A value at the reading position, which is not white space. `depth` is
    // the nesting level a container here would have.
    Node* value(int depth) {
        if (p_ == end_) {
            fail(p_, "expected a value, saw end of input");
            return nullptr;
        }
        unsigned char c = static_cast<unsigned char>(*p_);
        switch (c) {
            case '"':
                return quoted();
            case '<':
                return data();
            case '(':
                return array(depth);
            case '{':
                return dictionary(depth);
            default:
                if (is(c, kUnquoted)) return unquoted();
                fail(p_, "expected a value, saw " + shown(p_, end_));
                return nullptr;
        }
    }

    // `value` with the strings that make up most of a file read in place,
    // without the call.
    Node* element_value(int depth) {
        if (p_ != end_) {
            if (is(static_cast<unsigned char>(*p_), kUnquoted)) return unquoted();
            if (*p_ == '"') return quoted();
        }
        return value(depth);
    }

    Node* unquoted() {
        const char* start = p_;
        const char* p = start;
        const char* e = end_;
        p = scan_unquoted(p, e);
        p_ = p;
        return make_text(pool_, Kind::string, {start, static_cast<std::size_t>(p - start)});
    }

    Node* quoted() {
        const char* open = p_;
        const char* start = open + 1;
        const char* p = scan_plain_quoted(start, end_);
        if (p != end_ && *p == '"') {
            p_ = p + 1;
            return make_text(pool_, Kind::string, {start, static_cast<std::size_t>(p - start)});
        }
        p_ = p;
        return quoted_rest(open);
    }

    // The rest of a quoted string from its first escape (or the end of the
    // text) under the reading position; out of line, as few strings have one.
    [[gnu::noinline]] Node* quoted_rest(const char* open) {
        scratch_.assign(open + 1, p_);
        while (p_ < end_ && *p_ != '"') {
            if (*p_ != '\\') {
                const char* run = p_;
                p_ = scan_plain_quoted(p_, end_);
                scratch_.append(run, p_);
                continue;
            }
            if (!escape(open)) return nullptr;
        }
        if (p_ == end_) {
            fail(open, "unterminated string");
            return nullptr;
        }
        ++p_;
        return make_text(pool_, Kind::string, scratch_);
    }

    // Reads one escape at the backslash under the reading position.
    bool escape(const char* open) {
        const char* backslash = p_++;
        if (p_ == end_) return fail(open, "unterminated string");
        unsigned char c = static_cast<unsigned char>(*p_++);
        switch (c) {
            case 'a':
                scratch_ += '\a';
                return true;
            case 'b':
                scratch_ += '\b';
                return true;
            case 'f':
                scratch_ += '\f';
                return true;
            case 'n':
                scratch_ += '\n';
                return true;
            case 'r':
                scratch_ += '\r';
                return true;
            case 't':
                scratch_ += '\t';
                return true;
            case 'v':
                scratch_ += '\v';
                return true;
            case 'U': {
                std::uint32_t cp = 0;
                if (!hex4(cp)) {
                    scratch_ += 'U';  // no digits: the letter itself
                    return true;
                }
                // A UTF-16 surrogate pair written as two escapes is one character.
                if (cp >= 0xd800 && cp < 0xdc00 && end_ - p_ >= 2 && p_[0] == '\\' &&
                    p_[1] == 'U') {
                    const char* save = p_;
                    p_ += 2;
                    std::uint32_t low = 0;
                    if (hex4(low) && low >= 0xdc00 && low < 0xe000) {
                        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                    } else {
                        p_ = save;
                    }
                }
                put_utf8(scratch_, cp);
                return true;
            }
            default:
                if (c >= '0' && c <= '7') {
                    unsigned v = c - '0';
                    for (int i = 0; i < 2 && p_ < end_ && *p_ >= '0' && *p_ <= '7'; ++i) {
                        v = v * 8 + static_cast<unsigned>(*p_++ - '0');
                    }
                    if (v > 0377) return fail(backslash, "octal escape above \\377");
                    scratch_ += static_cast<char>(v);
                    return true;
                }
                scratch_ += static_cast<char>(c);  // \\ \" \' and any other character
                return true;
        }
    }

    // One to four hex digits; false (nothing read) when there is none.
    bool hex4(std::uint32_t& cp) {
        int n = 0;
        while (n < 4 && p_ < end_ && is(static_cast<unsigned char>(*p_), kHex)) {
            cp = cp * 16 + static_cast<std::uint32_t>(hex_value(static_cast<unsigned char>(*p_)));
            ++p_;
            ++n;
        }
        return n > 0;
    }

    Node* data() {
        const char* open = p_;
        const char* p = open + 1;
        const char* e = end_;
        // The bytes never outnumber half the characters before the closing
        // '>', so they are decoded straight into a block of that size.
        const void* close = std::memchr(p, '>', static_cast<std::size_t>(e - p));
        const char* stop = close ? static_cast<const char*>(close) : e;
        scratch_.resize(static_cast<std::size_t>(stop - p) / 2);
        char* out = scratch_.data();
        int high = -1;
        for (;;) {
            if (high < 0) {
#if defined(__SSE2__)
                // Groups of eight digits and a blank, as files are written.
                while (stop - p >= 8 && decode_hex8(p, out)) {
                    p += 8;
                    out += 4;
                    if (p != stop && *p == ' ') ++p;
                }
#endif
                // Pairs of digits without blanks.
                int a, b;
                while (stop - p >= 2 && (a = hex_value(static_cast<unsigned char>(p[0]))) >= 0 &&
                       (b = hex_value(static_cast<unsigned char>(p[1]))) >= 0) {
                    *out++ = static_cast<char>(a * 16 + b);
                    p += 2;
                }
            }
            if (p == e) {
                p_ = p;
                fail(open, "unterminated data");
                return nullptr;
            }
            unsigned char c = static_cast<unsigned char>(*p);
            if (c == '>') break;
            if (is(c, kSpace)) {
                ++p;
                continue;
            }
            if (!is(c, kHex)) {
                p_ = p;
                fail(p, "bad data: expected a hex digit, saw " + shown(p, e));
                return nullptr;
            }
            if (high < 0) {
                high = hex_value(c);
            } else {
                *out++ = static_cast<char>(high * 16 + hex_value(c));
                high = -1;
            }
            ++p;
        }
        p_ = p + 1;
        if (high >= 0) {
            fail(open, "bad data: odd number of hex digits");
            return nullptr;
        }
        return make_text(pool_, Kind::data,
                         {scratch_.data(), static_cast<std::size_t>(out - scratch_.data())});
    }

    bool too_deep(int depth) {
        if (depth <= kMaxDepth) return false;
        fail(p_, "nesting deeper than 512 levels");
        return true;
    }

    Node* array(int depth) {
        if (too_deep(depth)) return nullptr;
        const char* open = p_++;
        std::size_t base = stack_.size();
        for (;;) {
            if (!skip_space()) return nullptr;
            if (p_ == end_) {
                fail(open, "unterminated array");
                return nullptr;
            }
            if (*p_ == ')') break;
            Node* element = element_value(depth + 1);
            if (!element) return nullptr;
            stack_.push_back(element);
            if (p_ != end_ && *p_ == ',') {  // the usual end of an element
                ++p_;
                continue;
            }
            if (!skip_space()) return nullptr;
            if (p_ == end_) {
                fail(open, "unterminated array");
                return nullptr;
            }
            if (*p_ == ',') {
                ++p_;
            } else if (*p_ != ')') {
                fail(p_, "expected ',' or ')' in array, saw " + shown(p_, end_));
                return nullptr;
            }
        }
        ++p_;
        std::size_t n = stack_.size() - base;
        ArrayNode* a = make_array(n);
        if (n) std::memcpy(a->items(), stack_.data() + base, n * sizeof(Node*));
        a->size = static_cast<std::uint32_t>(n);
        stack_.resize(base);
        return a;
    }

    Node* dictionary(int depth) {
        if (too_deep(depth)) return nullptr;
        const char* open = p_++;
        std::size_t base = stack_.size();
        // Keys are hashed while they are fresh in the cache, once the
        // dictionary has grown large enough to get an index.
        std::size_t hash_base = hashes_.size();
        std::size_t pairs = 0;
        for (;;) {
            if (!skip_long_space()) return nullptr;
            if (p_ == end_) {
                fail(open, "unterminated dictionary");
                return nullptr;
            }
            if (*p_ == '}') break;
            Node* key;
            if (*p_ == '"') {
                key = quoted();
            } else if (is(static_cast<unsigned char>(*p_), kUnquoted)) {
                key = unquoted();
            } else {
                fail(p_, "expected a key, saw " + shown(p_, end_));
                return nullptr;
            }
            if (!key) return nullptr;
            stack_.push_back(key);
            if (++pairs > kSmallDict) {
                if (pairs == kSmallDict + 1) {
                    for (std::size_t j = 0; j < kSmallDict; ++j) {
                        hashes_.push_back(folded_hash(text_of(stack_[base + 2 * j])));
                    }
                }
                hashes_.push_back(folded_hash(text_of(key)));
            }
            // " = " with the value right after it, as files are written, is
            // passed over at once.
            std::uint32_t next4 = 0;
            if (end_ - p_ >= 4) std::memcpy(&next4, p_, 4);
            if (equals_blank(next4) && !is(static_cast<unsigned char>(p_[3]), kSpace) &&
                p_[3] != '/') {
                p_ += 3;
            } else {
                if (!skip_space()) return nullptr;
                if (p_ == end_) {
                    fail(open, "unterminated dictionary");
                    return nullptr;
                }
                if (*p_ != '=') {
                    fail(p_, "expected '=' after key, saw " + shown(p_, end_));
                    return nullptr;
                }
                ++p_;
                if (!skip_space()) return nullptr;
            }
            Node* v = element_value(depth + 1);
            if (!v) return nullptr;
            stack_.push_back(v);
            if (p_ != end_ && *p_ == ';') {  // the usual end of an entry
                ++p_;
                continue;
            }
            if (!skip_space()) return nullptr;
            if (p_ == end_) {
                fail(open, "unterminated dictionary");
                return nullptr;
            }
            if (*p_ == ';') {
                ++p_;
            } else if (*p_ != '}') {
                fail(p_, "expected ';' after value, saw " + shown(p_, end_));
                return nullptr;
            }
        }
        ++p_;
        std::size_t n = (stack_.size() - base) / 2;
        DictNode* d = make_dict(n);
        Value guard = Access::adopt(d);
        dict_fill(d, stack_.data() + base, hashes_.data() + hash_base, n);
        stack_.resize(base);
        hashes_.resize(hash_base);
        Access::take(guard);
        return d;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    bool from_file_;
    bool failed_ = false;
    const char* error_at_ = nullptr;
    std::string error_what_;
    Stack<Node*> stack_;
    Stack<std::uint32_t> hashes_;
    Pool& pool_ = thread_pool();
    std::string scratch_;
};

}  // namespace

Parsed read_bytes(std::string_view text, bool from_file) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (end - begin >= 3 && static_cast<unsigned char>(begin[0]) == 0xef &&
        static_cast<unsigned char>(begin[1]) == 0xbb &&
        static_cast<unsigned char>(begin[2]) == 0xbf) {
        begin += 3;
    }
    Parsed out;
    try {
        Reader reader(begin, end, from_file);
        out.value = reader.read(out.error);
    } catch (const std::bad_alloc&) {
        out.value = Value();
        out.error.where = {};
        out.error.what = "out of memory";
    }
    return out;
}

Parsed read_text(std::string_view text) { return read_bytes(text, false); }

std::string Error::message() const {
    std::string out = path;
    if (where.line > 0) {
        if (!out.empty()) out += ':';
        out += std::to_string(where.line);
        out += ':';
        out += std::to_string(where.column);
    }
    if (!out.empty()) out += ": ";
    out += what;
    return out;
}

}  // namespace plist
