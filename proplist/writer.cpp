// The two text forms: `describe` (one line) and `file_text` (what a save
// writes). Both append to one growing buffer through `Writer`; start at
// `Writer::one_line`. Strings that need no quotes are copied whole, and quoted
// ones are copied in runs between the bytes that need an escape.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "node.h"
#include "plist.h"

namespace plist {

namespace {

// `bare`: bytes that let a string go without quotes; `escaped`: bytes that
// take an escape inside quotes.
struct WriteTable {
    // Both tables are indexed by the byte as unsigned. Bytes from 0x80 up are in neither, so a
    // string holding UTF-8 text beyond ASCII is quoted, but those bytes are copied unchanged.
    bool bare[256] = {};
    bool escaped[256] = {};
    constexpr WriteTable() {
        for (int c = 'a'; c <= 'z'; ++c) bare[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c) bare[c] = true;
        for (int c = '0'; c <= '9'; ++c) bare[c] = true;
        // A slash is bare, so paths go without quotes; `string` deals with a leading "//" itself.
        for (unsigned char c : {'_', '$', '-', '.', '/', ':'}) bare[c] = true;
        for (int c = 0; c < 0x20; ++c) escaped[c] = true;
        escaped[0x7f] = true;
        escaped[static_cast<unsigned char>('"')] = true;
        escaped[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr WriteTable kWrite;

// Whether `p` is UTF-8 but for UTF-16 surrogates encoded on their own (as
// a "\UD800" escape without its pair reads), and holds at least one of
// them, none a high one right before a low one (such a pair would read
// back as one character). Such surrogates are written back as escapes, so
// that other readers, which take files as UTF-8, can read the file; every
// other string, such as one in a legacy encoding, keeps its bytes as they
// are.
bool lone_surrogates(const unsigned char* p, std::size_t n) {
    bool any = false;
    bool after_high = false;
    for (std::size_t i = 0; i < n;) {
        const unsigned lead = p[i];
        if (lead < 0x80) {
            after_high = false;
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if (lead >= 0xc2 && lead <= 0xdf) {
            len = 2;
            cp = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            len = 3;
            cp = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            len = 4;
            cp = lead & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff))) {
            return false;  // an overlong form or past the last code point
        }
        const bool high = cp >= 0xd800 && cp < 0xdc00;
        const bool low = cp >= 0xdc00 && cp < 0xe000;
        if (low && after_high) return false;
        any |= high || low;
        after_high = high;
        i += len;
    }
    return any;
}

// Whether the bytes at `p` (a lead byte with two more after it in a string
// that passed lone_surrogates) encode a surrogate.
inline bool surrogate_at(const unsigned char* p) { return p[0] == 0xed && (p[1] & 0xe0) == 0xa0; }

class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { std::free(buf_); }

    std::string finish() { return std::string(buf_, static_cast<std::size_t>(out_ - buf_)); }
    // Hands the buffer over.
    TextBlock release() noexcept {
        TextBlock text(buf_, static_cast<std::size_t>(out_ - buf_));
        // With the pointers cleared, the destructor frees null and a later write would start a new
        // buffer.
        buf_ = out_ = end_ = nullptr;
        return text;
    }

    // Recurses through containers without adding line breaks: an array gives `(a, b)`, a
    // dictionary `{k = v; m = w;}`.
    void one_line(const Node* n) {
        switch (n->kind()) {
            case Kind::string:
                string(text_of(n));
                break;
            case Kind::data:
                data(text_of(n));
                break;
            case Kind::array: {
                auto* a = static_cast<const ArrayNode*>(n);
                // Elements begin at `start`, which is above zero after removals from the front.
                Node* const* items = a->items() + a->start;
                put('(');
                for (std::uint32_t i = 0; i < a->size; ++i) {
                    if (i) put(", ", 2);
                    one_line(items[i]);
                }
                put(')');
                break;
            }
            case Kind::dictionary: {
                auto* d = static_cast<const DictNode*>(n);
                const DictEntry* e = d->entries();
                put('{');
                // The separator can't depend on `i` as it does for arrays: removed entries keep
                // their place with a null key, so the first entry written may not be at position
                // 0.
                bool first = true;
                for (std::uint32_t i = 0; i < d->used; ++i) {
                    if (!e[i].key) continue;
                    if (!first) put(' ');
                    first = false;
                    string(text_of(e[i].key));
                    put(" = ", 3);
                    one_line(e[i].value);
                    put(';');
                }
                put('}');
                break;
            }
        }
    }

    // The file form of `n`, whose first line continues a line already begun
    // at nesting level `level`.
    void spread(const Node* n, std::size_t level) {
        switch (n->kind()) {
            case Kind::string:
            case Kind::data:
                one_line(n);
                break;
            case Kind::array: {
                auto* a = static_cast<const ArrayNode*>(n);
                Node* const* items = a->items() + a->start;
                // An array holding only strings and data stays on one line, and so does an empty
                // one, as `()`. A single nested container puts every element on its own line.
                bool flat = true;
                for (std::uint32_t i = 0; i < a->size && flat; ++i) {
                    Kind k = items[i]->kind();
                    flat = k == Kind::string || k == Kind::data;
                }
                if (flat) {
                    one_line(n);
                    break;
                }
                put("(\n", 2);
                for (std::uint32_t i = 0; i < a->size; ++i) {
                    indent(level + 1);
                    spread(items[i], level + 1);
                    // Commas go between elements only. At level 0, an array of `(a)` and `b`
                    // becomes `(`, then `(a),` and `b` indented by four spaces, then `)`, each on
                    // its own line.
                    if (i + 1 < a->size) put(',');
                    put('\n');
                }
                indent(level);
                put(')');
                break;
            }
            case Kind::dictionary: {
                auto* d = static_cast<const DictNode*>(n);
                // Tests `live`, not `used`, because `used` also counts removed entries.
                if (d->live == 0) {
                    put("{}", 2);
                    break;
                }
                const DictEntry* e = d->entries();
                put("{\n", 2);
                for (std::uint32_t i = 0; i < d->used; ++i) {
                    if (!e[i].key) continue;
                    indent(level + 1);
                    string(text_of(e[i].key));
                    put(" = ", 3);
                    spread(e[i].value, level + 1);
                    put(";\n", 2);
                }
                // The closing brace lines up with the line that opened the dictionary, whose own
                // indent was written by the caller.
                indent(level);
                put('}');
                break;
            }
        }
    }

    void put(char c) {
        reserve(1);
        *out_++ = c;
    }

private:
    // The buffer grows with realloc, which moves large blocks by remapping
    // pages rather than copying them.
    void reserve(std::size_t more) {
        if (static_cast<std::size_t>(end_ - out_) >= more) return;
        std::size_t used = static_cast<std::size_t>(out_ - buf_);
        std::size_t want = static_cast<std::size_t>(end_ - buf_) * 2;
        // Doubling may not be enough for one long string: with 4096 bytes held and 4000 used, 200
        // more gives 8192, but 10000 more gives 14000.
        if (want < used + more) want = used + more;
        if (want < 4096) want = 4096;
        char* grown = static_cast<char*>(std::realloc(buf_, want));
        // A failed realloc leaves the old block valid and `buf_` still points to it, so the
        // destructor frees it as the exception unwinds.
        if (!grown) throw std::bad_alloc();
        buf_ = grown;
        // The block may have moved, so both pointers are rebuilt from offsets; `used` had to be
        // taken before the call.
        out_ = grown + used;
        end_ = grown + want;
    }

    void put(const char* s, std::size_t n) {
        reserve(n);
        std::memcpy(out_, s, n);
        out_ += n;
    }

    void indent(std::size_t level) {
        std::size_t n = level * 4;
        reserve(n);
        std::memset(out_, ' ', n);
        out_ += n;
    }

    void string(std::string_view s) {
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        std::size_t n = s.size();
        // Worst case every byte takes four, plus the quotes.
        reserve(n * 4 + 2);
        char* out = out_;
        // Copy as if bare while noting any byte that is not; a leading "//"
        // would read back as a comment, so such a string is quoted too.
        bool quote = n == 0 || (n >= 2 && p[0] == '/' && p[1] == '/');
        unsigned char high_bits = 0;
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<char>(p[i]);
            quote |= !kWrite.bare[p[i]];
            high_bits |= p[i];
        }
        if (!quote) {
            out_ = out + n;
            return;
        }
        // A surrogate's three bytes take six characters: within the room.
        const bool surrogates =
            (high_bits & 0x80) && std::memchr(p, 0xed, n) && lone_surrogates(p, n);
        *out++ = '"';
        std::size_t i = 0;
        while (i < n) {
            std::size_t run = i;
            while (i < n && !kWrite.escaped[p[i]] && !(surrogates && surrogate_at(p + i))) ++i;
            std::memcpy(out, p + run, i - run);
            out += i - run;
            if (i == n) break;
            *out++ = '\\';
            if (surrogates && surrogate_at(p + i)) {
                static const char digits[] = "0123456789ABCDEF";
                const unsigned cp = 0xd000u | ((p[i + 1] & 0x3fu) << 6) | (p[i + 2] & 0x3fu);
                *out++ = 'U';
                for (int shift = 12; shift >= 0; shift -= 4) *out++ = digits[(cp >> shift) & 15];
                i += 3;
                continue;
            }
            unsigned char c = p[i++];
            switch (c) {
                case '"':
                    *out++ = '"';
                    break;
                case '\\':
                    *out++ = '\\';
                    break;
                case '\n':
                    *out++ = 'n';
                    break;
                case '\t':
                    *out++ = 't';
                    break;
                case '\r':
                    *out++ = 'r';
                    break;
                default:
                    *out++ = static_cast<char>('0' + (c >> 6));
                    *out++ = static_cast<char>('0' + ((c >> 3) & 7));
                    *out++ = static_cast<char>('0' + (c & 7));
            }
        }
        *out++ = '"';
        out_ = out;
    }

    void data(std::string_view bytes) {
        static const char digits[] = "0123456789abcdef";
        std::size_t n = bytes.size();
        // Two digits per byte, at most one space per four bytes, and the two brackets. Five bytes
        // need 10 + 1 + 2 = 13.
        reserve(n * 2 + n / 4 + 2);
        char* out = out_;
        *out++ = '<';
        for (std::size_t i = 0; i < n; ++i) {
            // The space comes before bytes 4, 8 and so on, so there is none after the last group:
            // five bytes give `<00010203 04>`.
            if (i && i % 4 == 0) *out++ = ' ';
            auto c = static_cast<unsigned char>(bytes[i]);
            *out++ = digits[c >> 4];
            *out++ = digits[c & 15];
        }
        *out++ = '>';
        out_ = out;
    }

    char* buf_ = nullptr;
    char* out_ = nullptr;
    char* end_ = nullptr;
};

}  // namespace

// An empty handle gives an empty string, and no newline is added at the end.
std::string describe(const Value& value) {
    const Node* n = Access::node(value);
    if (!n) return {};
    Writer w;
    w.one_line(n);
    return w.finish();
}

TextBlock file_text_block(const Value& value) {
    Writer w;
    // An empty handle writes nothing, not even the final newline, so the block then has a null
    // pointer and length 0.
    if (const Node* n = Access::node(value)) {
        w.spread(n, 0);
        w.put('\n');
    }
    return w.release();
}

// The temporary block lives until the end of the full expression, so its bytes are still there
// while the string copies them.
std::string file_text(const Value& value) { return std::string(file_text_block(value).view()); }

}  // namespace plist
