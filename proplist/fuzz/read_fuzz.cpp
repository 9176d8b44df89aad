// Fuzz target for the reader: any input must read or fail cleanly, and what
// reads must survive both text forms: written, read back, equal, and written
// again to the same bytes. Run: proplist_fuzz -max_total_time=60 corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plist.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void round_trip(const plist::Value& value, const std::string& text,
                std::string (*form)(const plist::Value&)) {
    plist::Parsed again = plist::read_text(text);
    check(static_cast<bool>(again));
    check(plist::equal(value, again.value));
    check(form(again.value) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    plist::Parsed parsed = plist::read_text(input);
    if (!parsed) {
        check(!parsed.error.message().empty());
        check(parsed.error.where.line >= 1 && parsed.error.where.column >= 1);
        return 0;
    }
    const plist::Value& value = parsed.value;
    round_trip(value, plist::describe(value), plist::describe);
    round_trip(value, plist::file_text(value), plist::file_text);

    plist::Value copy = value.deep_copy();
    check(plist::equal(value, copy));
    check(plist::equal(value, copy, plist::Compare::ignore_case));
    if (value.is_dictionary()) {
        // Every key finds an entry under both comparisons.
        for (const auto& entry : value.entries()) {
            check(static_cast<bool>(value.get(entry.key)));
            check(static_cast<bool>(value.get(entry.key, plist::Compare::ignore_case)));
        }
    }
    return 0;
}
