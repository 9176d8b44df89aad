// The two text forms: `describe` (one line) and `file_text` (what a save
// writes). Both append to one growing buffer through `Writer`; start at
// `Writer::one_line`. Strings that need no quotes are copied whole, and quoted
// ones are copied in runs between the bytes that need an escape.
#include <string>

#include "node.h"
#include "plist.h"

namespace plist {

namespace {

// 0: byte goes as it is inside quotes; 1: needs an escape.
// Separately, `kBare` marks bytes that let a string go without quotes.
struct WriteTable {
    bool bare[256] = {};
    bool escaped[256] = {};
    constexpr WriteTable() {
        for (int c = 'a'; c <= 'z'; ++c) bare[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c) bare[c] = true;
        for (int c = '0'; c <= '9'; ++c) bare[c] = true;
        for (unsigned char c : {'_', '$', '-', '.', '/', ':'}) bare[c] = true;
        for (int c = 0; c < 0x20; ++c) escaped[c] = true;
        escaped[0x7f] = true;
        escaped[static_cast<unsigned char>('"')] = true;
        escaped[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr WriteTable kWrite;

class Writer {
public:
    std::string finish() {
        buf_.resize(len_);
        return std::move(buf_);
    }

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
                    if (i + 1 < a->size) put(',');
                    put('\n');
                }
                indent(level);
                put(')');
                break;
            }
            case Kind::dictionary: {
                auto* d = static_cast<const DictNode*>(n);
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
                indent(level);
                put('}');
                break;
            }
        }
    }

    void put(char c) {
        reserve(1);
        buf_[len_++] = c;
    }

private:
    void reserve(std::size_t more) {
        if (buf_.size() - len_ >= more) return;
        std::size_t want = buf_.size() * 2;
        if (want < len_ + more) want = len_ + more;
        if (want < 256) want = 256;
        buf_.resize(want);
    }

    void put(const char* s, std::size_t n) {
        reserve(n);
        std::memcpy(&buf_[len_], s, n);
        len_ += n;
    }

    void indent(std::size_t level) {
        std::size_t n = level * 4;
        reserve(n);
        std::memset(&buf_[len_], ' ', n);
        len_ += n;
    }

    void string(std::string_view s) {
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        std::size_t n = s.size();
        bool bare = n > 0;
        for (std::size_t i = 0; i < n && bare; ++i) bare = kWrite.bare[p[i]];
        if (bare) {
            put(s.data(), n);
            return;
        }
        // Worst case every byte takes four.
        reserve(n * 4 + 2);
        char* out = &buf_[len_];
        *out++ = '"';
        std::size_t i = 0;
        while (i < n) {
            std::size_t run = i;
            while (i < n && !kWrite.escaped[p[i]]) ++i;
            std::memcpy(out, p + run, i - run);
            out += i - run;
            if (i == n) break;
            unsigned char c = p[i++];
            *out++ = '\\';
            switch (c) {
                case '"': *out++ = '"'; break;
                case '\\': *out++ = '\\'; break;
                case '\n': *out++ = 'n'; break;
                case '\t': *out++ = 't'; break;
                case '\r': *out++ = 'r'; break;
                default:
                    *out++ = static_cast<char>('0' + (c >> 6));
                    *out++ = static_cast<char>('0' + ((c >> 3) & 7));
                    *out++ = static_cast<char>('0' + (c & 7));
            }
        }
        *out++ = '"';
        len_ = static_cast<std::size_t>(out - buf_.data());
    }

    void data(std::string_view bytes) {
        static const char digits[] = "0123456789abcdef";
        std::size_t n = bytes.size();
        reserve(n * 2 + n / 4 + 2);
        char* out = &buf_[len_];
        *out++ = '<';
        for (std::size_t i = 0; i < n; ++i) {
            if (i && i % 4 == 0) *out++ = ' ';
            auto c = static_cast<unsigned char>(bytes[i]);
            *out++ = digits[c >> 4];
            *out++ = digits[c & 15];
        }
        *out++ = '>';
        len_ = static_cast<std::size_t>(out - buf_.data());
    }

    std::string buf_;
    std::size_t len_ = 0;
};

}  // namespace

std::string describe(const Value& value) {
    const Node* n = Access::node(value);
    if (!n) return {};
    Writer w;
    w.one_line(n);
    return w.finish();
}

std::string file_text(const Value& value) {
    const Node* n = Access::node(value);
    if (!n) return {};
    Writer w;
    w.spread(n, 0);
    w.put('\n');
    return w.finish();
}

}  // namespace plist
