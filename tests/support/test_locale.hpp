#pragma once
// The locale a test runs under, for the programs it starts: the one its
// registration gives it (LC_ALL=C.UTF-8 or LC_ALL=de_DE.UTF-8), C.UTF-8 when
// the test program is run by hand without one.
#include <clocale>
#include <cstdlib>
#include <string>

namespace lv::testing {

inline std::string testLocale() {
    const char* v = std::getenv("LC_ALL");
    return v && *v ? std::string(v) : std::string("C.UTF-8");
}

// Whether the process runs with a decimal comma (printf would write 1,5).
inline bool commaLocale() {
    const std::lconv* c = std::localeconv();
    return c && c->decimal_point && std::string(c->decimal_point) == ",";
}

// The German desktop locale for the process while it lives (printf writes
// "1,5" and strtod stops at "."), whatever the test program runs under;
// the previous locale afterwards. ok() is false where the system lacks it
// (scripts/setup.sh generates it).
class GermanProcessLocale {
public:
    GermanProcessLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && commaLocale();
    }
    ~GermanProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    GermanProcessLocale(const GermanProcessLocale&) = delete;
    GermanProcessLocale& operator=(const GermanProcessLocale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

}  // namespace lv::testing
