#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "solar/capture_time.h"
#include "solar/solar_result.h"

namespace pyrelume::stamp {

// A date and time as read, not yet known to be a real one.
struct Fields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    std::optional<int> offsetMinutes;  // east of UTC; present when the text named its zone
};

inline Fields localDateTime(int year, int month, int day, int hour, int minute, int second) {
    Fields f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    return f;
}

// The instant the fields name, UTC when they carry an offset; ImpossibleDate when they name no
// moment (month 13, Feb 30, hour 25). 23:59:60, a leap second, counts as the next midnight.
SolarResult<TimePoint> instant(const Fields& fields);

// Reads a text from left to right. Every reader either takes what it asked for or leaves the
// position where it was, so alternatives can be tried in turn.
class Cursor {
public:
    explicit Cursor(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

    std::size_t at() const { return at_; }
    bool atEnd() const { return at_ >= text_.size(); }
    bool digitNext() const;
    bool digitBefore() const;

    bool literal(char c);
    // The first of the given characters that comes next, or none.
    std::optional<char> oneOf(std::string_view chars);
    // Exactly `count` decimal digits.
    std::optional<int> number(int count);
    // A '.' or ',' and at least one digit: the fraction in milliseconds, further digits dropped.
    std::optional<int> fractionMillis();

private:
    std::string_view text_;
    std::size_t at_;
};

// "YYYY-MM-DD".
bool readIsoDate(Cursor& cursor, Fields& fields);

// Where the ISO form is read from: typed or header text, or a file's name, where ':' is not
// allowed on every system and neighbouring digits may belong to counters.
enum class IsoStyle { Text, FileName };

// After the date: the 'T' (or a space in text), the time and an optional zone. Text takes
// "hh:mm[:ss[.f]]"; a file name wants the seconds but lets '-' or nothing stand for ':'.
bool readIsoTimeOfDay(Cursor& cursor, Fields& fields, IsoStyle style);

// "Z", or "+hh[[:]mm]" / "-hh[[:]mm]" in whole quarter hours up to 14 h.
std::optional<int> readZone(Cursor& cursor);

// The text without surrounding blanks, NULs and enclosing single quotes.
std::string_view trimmed(std::string_view text);

}  // namespace pyrelume::stamp
