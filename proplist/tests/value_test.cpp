// The value model: handles and sharing, arrays, dictionary order and the
// replace-and-move-to-end rule, lookups under both comparisons, equality,
// deep copy and file names.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "node.h"
#include "plist.h"
#include "support.h"

namespace {

using plist::Compare;
using plist_test::A;
using plist_test::B;
using plist_test::M;
using plist_test::S;

std::vector<std::string> key_texts(const plist::Value& dict) {
    std::vector<std::string> out;
    for (const auto& e : dict.entries()) out.emplace_back(e.key.text());
    return out;
}

using Keys = std::vector<std::string>;

// A none handle is false, of no size, and every access on it is harmless.
TEST(ValueTest, NoneIsHarmless) {
    plist::Value none;
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.is_string() || none.is_data() || none.is_array() || none.is_dictionary());
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.text(), "");
    EXPECT_FALSE(none.at(0));
    EXPECT_FALSE(none.get("a"));
    EXPECT_FALSE(none.remove("a"));
    none.append(S("x"));
    none.insert("a", S("b"));
    none.set_filename("/x");
    EXPECT_EQ(none.filename(), "");
    EXPECT_FALSE(none.deep_copy());
    EXPECT_EQ(none.keys().size(), 0u);
    EXPECT_TRUE(none.entries().empty());
}

// Copies of a handle share one value: a change through one shows in the other.
TEST(ValueTest, HandlesShare) {
    plist::Value a = A({S("x")});
    plist::Value b = a;
    b.append(S("y"));
    EXPECT_TRUE(a.same(b));
    EXPECT_EQ(plist::describe(a), "(x, y)");
    plist::Value moved = std::move(b);
    EXPECT_FALSE(b);  // NOLINT(bugprone-use-after-move): a moved-from handle is none
    EXPECT_TRUE(moved.same(a));
}

// Texts of strings and data; views end in a NUL byte after the text.
TEST(ValueTest, Texts) {
    plist::Value s = S(std::string("a\0b", 3));
    EXPECT_EQ(s.text(), std::string_view("a\0b", 3));
    EXPECT_EQ(s.text().data()[3], '\0');
    EXPECT_EQ(B("\x01\x02").text(), "\x01\x02");
    EXPECT_EQ(A().text(), "");
    EXPECT_EQ(s.kind(), plist::Kind::string);
    EXPECT_EQ(M().kind(), plist::Kind::dictionary);
}

// Arrays: out-of-range access gives none, removal keeps the order of the rest,
// and none is never appended.
TEST(ValueTest, Arrays) {
    plist::Value a = plist::Value::array({S("a"), plist::Value(), S("b")});
    EXPECT_EQ(plist::describe(a), "(a, b)");
    a.append(plist::Value());
    a.append(S("c"));
    a.append(S("d"));
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a.at(3).text(), "d");
    EXPECT_FALSE(a.at(4));
    a.remove_at(1);
    EXPECT_EQ(plist::describe(a), "(a, c, d)");
    a.remove_at(3);
    EXPECT_EQ(a.size(), 3u);
    S("x").remove_at(0);
}

// Removing the first element over and over (the comparer's key sort) drains
// the array in order, and appends after that land at the end.
TEST(ValueTest, ArrayDrainsFromFront) {
    plist::Value a = A();
    for (int i = 0; i < 1000; ++i) a.append(S(std::to_string(i)));
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(a.at(0).text(), std::to_string(i));
        a.remove_at(0);
    }
    for (int i = 1000; i < 1700; ++i) a.append(S(std::to_string(i)));
    ASSERT_EQ(a.size(), 1100u);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a.at(i).text(), std::to_string(600 + i));
}

// Dictionaries keep insertion order; inserting a key that is there replaces
// it and moves it to the end; removing keeps the order of the rest. Checked
// below and above the size at which the index starts.
TEST(ValueTest, DictionaryOrder) {
    for (int n : {3, 8, 9, 50}) {
        SCOPED_TRACE(n);
        plist::Value d = plist::Value::dictionary();
        Keys want;
        for (int i = 0; i < n; ++i) {
            d.insert("k" + std::to_string(i), S(std::to_string(i)));
            want.push_back("k" + std::to_string(i));
        }
        EXPECT_EQ(key_texts(d), want);

        d.insert("k1", S("new"));
        want.erase(want.begin() + 1);
        want.push_back("k1");
        EXPECT_EQ(key_texts(d), want);
        EXPECT_EQ(d.get("k1").text(), "new");
        EXPECT_EQ(d.size(), static_cast<std::size_t>(n));

        EXPECT_TRUE(d.remove("k0"));
        EXPECT_FALSE(d.remove("k0"));
        want.erase(want.begin());
        EXPECT_EQ(key_texts(d), want);
        EXPECT_FALSE(d.get("k0"));
        for (const std::string& k : want) EXPECT_TRUE(d.get(k)) << k;
    }
}

// Inserts that do nothing: a non-string key, a none value, a non-dictionary.
TEST(ValueTest, InsertPreconditions) {
    plist::Value d = M({{"a", S("1")}});
    d.insert(B("a"), S("2"));
    d.insert(A(), S("2"));
    d.insert("a", plist::Value());
    EXPECT_EQ(plist::describe(d), "{a = 1;}");
    plist::Value s = S("x");
    s.insert("a", S("1"));
    EXPECT_EQ(plist::describe(s), "x");
    EXPECT_FALSE(d.get(B("a")));
    EXPECT_EQ(d.get(S("a")).text(), "1");
}

// Under ignore_case a lookup finds the first entry in stored order whose key
// matches, also after entries moved; exact lookups see only their own key.
TEST(ValueTest, IgnoreCaseFindsFirstMatch) {
    for (int filler : {0, 20}) {
        SCOPED_TRACE(filler);
        plist::Value d = plist::Value::dictionary();
        for (int i = 0; i < filler; ++i) d.insert("f" + std::to_string(i), S("x"));
        d.insert("Foo", S("1"));
        d.insert("foo", S("2"));
        d.insert("FOO", S("3"));
        EXPECT_EQ(d.get("fOO", Compare::ignore_case).text(), "1");
        EXPECT_EQ(d.get("foo").text(), "2");
        EXPECT_FALSE(d.get("fOO"));

        d.insert("Foo", S("4"));  // exact: Foo moves to the end
        EXPECT_EQ(d.get("fOO", Compare::ignore_case).text(), "2");

        // ignore_case insert replaces the first match (foo) and moves it to the end.
        d.insert("FOo", S("5"), Compare::ignore_case);
        EXPECT_EQ(d.get("foo", Compare::ignore_case).text(), "3");
        EXPECT_FALSE(d.get("foo"));
        Keys all = key_texts(d);
        Keys tail(all.end() - 3, all.end());
        EXPECT_EQ(tail, (Keys{"FOO", "Foo", "FOo"}));

        EXPECT_TRUE(d.remove("FOO"));
        EXPECT_TRUE(d.remove("foo", Compare::ignore_case));  // removes Foo, the first match
        EXPECT_EQ(d.get("FOO", Compare::ignore_case).text(), "5");
        EXPECT_FALSE(d.remove("nothing", Compare::ignore_case));
    }
}

// Only ASCII letters fold; other bytes must match exactly.
TEST(ValueTest, IgnoreCaseIsAsciiOnly) {
    EXPECT_TRUE(plist::equal_ignore_case("Hello World 123 [_]", "hELLO wORLD 123 [_]"));
    EXPECT_FALSE(plist::equal_ignore_case("[", "{"));
    EXPECT_FALSE(plist::equal_ignore_case("@", "`"));
    EXPECT_FALSE(plist::equal_ignore_case("\xc3\xa9", "\xc3\x89"));
    EXPECT_FALSE(plist::equal_ignore_case("abc", "abcd"));
    EXPECT_TRUE(plist::equal_ignore_case("a long key that is over eight BYTES",
                                         "A LONG KEY THAT IS OVER EIGHT bytes"));
    plist::Value d = M({{"\xc3\xa9t\xc3\xa9", S("1")}});
    EXPECT_FALSE(d.get("\xc3\x89T\xc3\x89", Compare::ignore_case));
    EXPECT_TRUE(d.get("\xc3\xa9T\xc3\xa9", Compare::ignore_case));
}

// Every ASCII letter folds in every position of texts of every length up to
// past three 8-byte words, in comparisons, deep equality and lookups (whose
// index hashes the folded key); the bytes next to the letters do not.
TEST(ValueTest, EveryLetterFoldsInEveryPosition) {
    plist::Value small = plist::Value::dictionary();
    plist::Value large = plist::Value::dictionary();
    for (int i = 0; i < 20; ++i) large.insert("filler" + std::to_string(i), S("x"));
    for (std::size_t length = 1; length <= 26; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (char letter = 'A'; letter <= 'Z'; ++letter) {
                std::string upper(length, '5');
                upper[at] = letter;
                std::string lower = upper;
                lower[at] = static_cast<char>(letter - 'A' + 'a');
                SCOPED_TRACE(upper);
                ASSERT_TRUE(plist::equal_ignore_case(upper, lower));
                ASSERT_TRUE(plist::equal(S(upper), S(lower), Compare::ignore_case));
                ASSERT_FALSE(plist::equal(S(upper), S(lower)));
                for (plist::Value* d : {&small, &large}) {
                    d->insert(upper, S("found"));
                    ASSERT_EQ(d->get(lower, Compare::ignore_case).text(), "found");
                    ASSERT_FALSE(d->get(lower));
                    ASSERT_TRUE(d->remove(upper));
                }
            }
            // The neighbours of the letters, 0x20 apart as upper and lower
            // case are, stay apart.
            for (const auto& [one, other] : {std::pair{'@', '`'}, {'[', '{'}, {'^', '~'}}) {
                std::string a(length, '5');
                a[at] = one;
                std::string b = a;
                b[at] = other;
                ASSERT_FALSE(plist::equal_ignore_case(a, b)) << a;
                large.insert(a, S("found"));
                ASSERT_FALSE(large.get(b, Compare::ignore_case)) << a;
                ASSERT_TRUE(large.remove(a));
            }
        }
    }
}

// A large dictionary stays correct under many replacements and removals
// (the editor replaces values in large dictionaries).
TEST(ValueTest, LargeDictionaryReplacements) {
    constexpr int n = 100000;
    plist::Value d = plist::Value::dictionary();
    for (int i = 0; i < n; ++i) d.insert("Key" + std::to_string(i), S("v"));
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < n; i += 2)
            d.insert("Key" + std::to_string(i), S(std::to_string(round)));
    }
    for (int i = 0; i < n; i += 3) d.remove("kEY" + std::to_string(i), Compare::ignore_case);
    std::vector<plist::Value::Entry> entries = d.entries();
    ASSERT_EQ(entries.size(), d.size());
    // Odd keys first in their order, then the even ones in theirs.
    std::vector<std::string> want;
    for (int i = 1; i < n; i += 2) {
        if (i % 3) want.push_back("Key" + std::to_string(i));
    }
    for (int i = 0; i < n; i += 2) {
        if (i % 3) want.push_back("Key" + std::to_string(i));
    }
    ASSERT_EQ(key_texts(d), want);
    for (int i = 0; i < n; ++i) {
        plist::Value v = d.get("KEY" + std::to_string(i), Compare::ignore_case);
        ASSERT_EQ(static_cast<bool>(v), i % 3 != 0) << i;
        if (v) {
            ASSERT_EQ(v.text(), i % 2 ? "v" : "2") << i;
        }
    }
}

// Random inserts, removals and lookups under both comparisons, over keys
// that are mostly case variants of a few words, against a plain list that
// applies the rules one entry at a time. The dictionary crosses the size at
// which it gets an index, and squeezes out its tombstones, many times over.
TEST(ValueTest, CaseVariantsFollowTheRules) {
    struct Model {
        std::vector<std::pair<std::string, std::string>> entries;
        std::ptrdiff_t find(const std::string& key, Compare cmp) const {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::string& have = entries[i].first;
                if (cmp == Compare::exact ? have == key : plist::equal_ignore_case(have, key)) {
                    return static_cast<std::ptrdiff_t>(i);
                }
            }
            return -1;
        }
        void insert(const std::string& key, const std::string& value, Compare cmp) {
            const std::ptrdiff_t at = find(key, cmp);
            if (at >= 0) entries.erase(entries.begin() + at);
            entries.emplace_back(key, value);
        }
        std::string describe() const {
            std::string out = "{";
            for (const auto& [k, v] : entries) {
                out += (out.size() > 1 ? " " : "") + plist::describe(S(k)) + " = " + v + ";";
            }
            return out + "}";
        }
    };
    const std::vector<std::string> words = {"key", "Tab", "x", "longer than sixteen bytes"};
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const auto random_key = [&] {
            if (rng() % 4 == 0) return "filler" + std::to_string(rng() % 40);
            std::string k = words[rng() % words.size()];
            for (char& c : k) {
                if (rng() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            return k;
        };
        plist::Value d = plist::Value::dictionary();
        Model model;
        for (int step = 0; step < 6000; ++step) {
            const std::string key = random_key();
            const Compare cmp = rng() % 2 ? Compare::exact : Compare::ignore_case;
            const std::ptrdiff_t at = model.find(key, cmp);
            const unsigned op = rng() % 10;

            if (op < 4) {
                const std::string value = std::to_string(step);
                d.insert(key, S(value), cmp);
                model.insert(key, value, cmp);
            } else if (op < 6 || model.entries.size() > 60) {
                ASSERT_EQ(d.remove(key, cmp), at >= 0) << step << " " << key;
                if (at >= 0) model.entries.erase(model.entries.begin() + at);
            } else {
                const plist::Value v = d.get(key, cmp);
                ASSERT_EQ(static_cast<bool>(v), at >= 0) << step << " " << key;
                if (at >= 0) {
                    ASSERT_EQ(v.text(), model.entries[at].second) << step << " " << key;
                }
            }
            if (step % 97 == 0) {
                ASSERT_EQ(plist::describe(d), model.describe()) << step;
                // A case-insensitive insert may leave one key twice; a file
                // keeps the later entry of a key it repeats.
                Model file;
                for (const auto& [k, v] : model.entries) file.insert(k, v, Compare::exact);
                const plist::Value copy = d.deep_copy();
                const plist::Value read = plist::read_text(plist::file_text(d)).value;
                for (const auto& [other, want] :
                     {std::pair<const plist::Value&, const Model&>{copy, model}, {read, file}}) {
                    ASSERT_EQ(plist::describe(other), want.describe()) << step;
                    for (const auto& [k, v] : want.entries) {
                        for (Compare c : {Compare::exact, Compare::ignore_case}) {
                            ASSERT_EQ(other.get(k, c).text(), want.entries[want.find(k, c)].second)
                                << step << " " << k;
                        }
                    }
                }
            }
        }
    }
}

// A dictionary of many case variants of one key answers a lookup under
// either comparison after a few key comparisons, as one of different keys
// does: whether read from a file, built by inserts or copied.
TEST(ValueTest, CaseVariantsCostNoMoreThanOtherKeys) {
    constexpr int n = 1 << 14;
    const std::string word = "abcdefghijklmnopq";  // 17 letters
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
        std::string k = word;
        for (int bit = 0; bit < 14; ++bit) {
            if (i >> bit & 1) k[bit] = static_cast<char>(k[bit] - 'a' + 'A');
        }
        keys.push_back(k);
    }
    std::string text = "{\n";
    for (int i = 0; i < n; ++i) text += "    " + keys[i] + " = " + std::to_string(i) + ";\n";
    // A repeated key replaces the entry and moves it to the end.
    text += "    " + keys[0] + " = again;\n}\n";

    const std::uint64_t before_read = plist::key_comparisons;
    plist::Parsed parsed = plist::read_text(text);
    ASSERT_TRUE(parsed) << parsed.error.message();
    EXPECT_LE(plist::key_comparisons - before_read, 4u * n);

    plist::Value built = plist::Value::dictionary();
    const std::uint64_t before_build = plist::key_comparisons;
    for (int i = 0; i < n; ++i) built.insert(keys[i], S(std::to_string(i)));
    built.insert(keys[0], S("again"));
    EXPECT_LE(plist::key_comparisons - before_build, 8u * n);

    for (const plist::Value& d : {parsed.value, built, built.deep_copy()}) {
        ASSERT_EQ(d.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; i += 97) {
            SCOPED_TRACE(keys[i]);
            const std::uint64_t before = plist::key_comparisons;
            const plist::Value exact = d.get(keys[i]);
            const plist::Value folded = d.get(keys[i], Compare::ignore_case);
            EXPECT_LE(plist::key_comparisons - before, 8u);
            EXPECT_EQ(exact.text(), i == 0 ? "again" : std::to_string(i));
            // The first in stored order: key 1, since key 0 moved to the end.
            EXPECT_EQ(folded.text(), "1");
        }
        std::string upper = word;
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        EXPECT_FALSE(d.get(upper));  // bit 14 and up never set
    }

    // Inserts under ignore_case replace the first variant each time, and
    // leave the key they insert there many times over; an exact lookup or
    // removal takes the first of those.
    const std::uint64_t before_replace = plist::key_comparisons;
    for (int i = 0; i < n / 2; ++i) {
        built.insert(word, S("r" + std::to_string(i)), Compare::ignore_case);
    }
    EXPECT_LE(plist::key_comparisons - before_replace, 8u * n);
    EXPECT_EQ(built.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(built.get(word, Compare::ignore_case).text(), std::to_string(n / 2 + 1));
    const std::uint64_t before_remove = plist::key_comparisons;
    for (const char* want : {"again", "r0", "r1"}) {
        EXPECT_EQ(built.get(word).text(), want);
        EXPECT_TRUE(built.remove(word));
    }
    EXPECT_LE(plist::key_comparisons - before_remove, 30u);
    // Removals under ignore_case take the first variant each time: of the
    // variants left from the start, only the last one stays.
    for (int i = 0; i < n / 2 - 2; ++i) EXPECT_TRUE(built.remove(word, Compare::ignore_case));
    EXPECT_EQ(built.get(word).text(), "r2");
    EXPECT_EQ(built.get(word, Compare::ignore_case).text(), std::to_string(n - 1));
    EXPECT_EQ(built.size(), static_cast<std::size_t>(n / 2 - 1));
}

// keys() gives the key strings themselves, in order, as a new array.
TEST(ValueTest, KeysShareStrings) {
    plist::Value d = M({{"b", S("1")}, {"a", S("2")}});
    plist::Value keys = d.keys();
    EXPECT_EQ(plist::describe(keys), "(b, a)");
    EXPECT_TRUE(keys.at(0).same(d.entries()[0].key));
    keys.remove_at(0);
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(plist::describe(S("x").keys()), "()");
}

// The lending walk sees what `entries` sees, in the same order, with and
// without an index and after removals; copies of the lent handles keep
// their values; a visitor that throws leaves the dictionary whole.
TEST(ValueTest, ForEachEntryLends) {
    for (int n : {5, 40}) {
        SCOPED_TRACE(n);
        plist::Value d = plist::Value::dictionary();
        for (int i = 0; i < n; ++i) d.insert("k" + std::to_string(i), S(std::to_string(i)));
        d.remove("k2");
        d.insert("k0", S("moved"));
        std::vector<plist::Value::Entry> seen;
        d.for_each_entry([&](const plist::Value& key, const plist::Value& value) {
            seen.push_back({key, value});
        });
        const auto want = d.entries();
        ASSERT_EQ(seen.size(), want.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_TRUE(seen[i].key.same(want[i].key)) << i;
            EXPECT_TRUE(seen[i].value.same(want[i].value)) << i;
        }
        int calls = 0;
        EXPECT_THROW(d.for_each_entry([&](const plist::Value&, const plist::Value&) {
            if (++calls == 3) throw std::runtime_error("stop");
        }),
                     std::runtime_error);
        EXPECT_EQ(calls, 3);
        d = plist::Value();
        EXPECT_EQ(seen.back().key.text(), "k0");  // the copies outlive the dictionary
        EXPECT_EQ(seen.back().value.text(), "moved");
    }
    int calls = 0;
    S("x").for_each_entry([&](const plist::Value&, const plist::Value&) { ++calls; });
    plist::Value().for_each_entry([&](const plist::Value&, const plist::Value&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

struct EqualCase {
    const char* name;
    plist::Value a;
    plist::Value b;
    bool exact;
    bool ignore_case;
};

// Deep equality: same kind; strings and keys under the comparison; data byte
// for byte; dictionaries entry by entry in stored order.
TEST(ValueTest, Equality) {
    const std::vector<EqualCase> cases = {
        {"nones", plist::Value(), plist::Value(), true, true},
        {"none and a value", plist::Value(), S(""), false, false},
        {"string and data", S("a"), B("a"), false, false},
        {"strings differing in case", S("Yes"), S("YES"), false, true},
        {"data differing in case", B("Yes"), B("YES"), false, false},
        {"arrays", A({S("a"), B("b")}), A({S("A"), B("b")}), false, true},
        {"array lengths", A({S("a")}), A({S("a"), S("a")}), false, false},
        {"keys differing in case", M({{"Key", S("v")}}), M({{"key", S("V")}}), false, true},
        {"same entries in another order", M({{"a", S("1")}, {"b", S("2")}}),
         M({{"b", S("2")}, {"a", S("1")}}), false, false},
        {"nested", M({{"a", A({M({{"b", B("\x01")}})})}}), M({{"a", A({M({{"b", B("\x01")}})})}}),
         true, true},
        {"empty dictionary and array", M(), A(), false, false},
    };
    for (const EqualCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plist::equal(c.a, c.b), c.exact);
        EXPECT_EQ(plist::equal(c.a, c.b, Compare::ignore_case), c.ignore_case);
        EXPECT_EQ(plist::equal(c.b, c.a, Compare::ignore_case), c.ignore_case);
    }
    // Removed entries do not count: equal after the same history or not.
    plist::Value d = M({{"a", S("1")}, {"b", S("2")}, {"c", S("3")}});
    d.remove("b");
    EXPECT_TRUE(plist::equal(d, M({{"a", S("1")}, {"c", S("3")}})));
}

// A deep copy is equal and independent, and carries no file name.
TEST(ValueTest, DeepCopy) {
    plist::Value inner = A({S("x")});
    plist::Value d = M({{"a", inner}, {"b", B("\x01")}});
    for (int i = 0; i < 20; ++i) d.insert("k" + std::to_string(i), S("v"));
    d.set_filename("/somewhere/file.plist");
    plist::Value copy = d.deep_copy();
    EXPECT_TRUE(plist::equal(copy, d));
    EXPECT_EQ(copy.filename(), "");
    EXPECT_FALSE(copy.get("a").same(inner));
    inner.append(S("y"));
    copy.insert("c", S("new"));
    EXPECT_EQ(plist::describe(copy.get("a")), "(x)");
    EXPECT_FALSE(d.get("c"));
    EXPECT_TRUE(copy.get("k19"));
}

// A file name can be set on any value, replaced and cleared.
TEST(ValueTest, FileNames) {
    plist::Value v = S("x");
    EXPECT_EQ(v.filename(), "");
    v.set_filename("/a");
    plist::Value shared = v;
    EXPECT_EQ(shared.filename(), "/a");
    v.set_filename("/b");
    EXPECT_EQ(shared.filename(), "/b");
    v.set_filename("");
    EXPECT_EQ(v.filename(), "");
    {
        plist::Value gone = M();
        gone.set_filename("/c");
    }
    EXPECT_EQ(M().filename(), "");  // a new value at a reused address has no name
}

// Trees much deeper than the reader allows can be built and freed.
TEST(ValueTest, DeepTreeFrees) {
    plist::Value v = A();
    for (int i = 0; i < 200000; ++i) v = A({v});
    v = plist::Value();
    EXPECT_FALSE(v);
}

}  // namespace
