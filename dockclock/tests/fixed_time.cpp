// Preloaded into the clock by the end-to-end tests: `time` answers the
// seconds in DORVEL_TEST_TIME, so the face shows a moment the tests chose.
// Without the variable it answers the real time.
#include <cstdlib>
#include <ctime>

extern "C" std::time_t time(std::time_t* out) noexcept {
    std::time_t now = 0;
    if (const char* fixed = std::getenv("DORVEL_TEST_TIME")) {
        now = static_cast<std::time_t>(std::strtoll(fixed, nullptr, 10));
    } else {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        now = ts.tv_sec;
    }
    if (out) *out = now;
    return now;
}
