/*
 * Reads dates, times and zones out of text and turns them into instants. The readers check shape
 * only, filling Fields through a Cursor, and instant then decides whether the fields name a real
 * moment. Composite readers work on a copy of the cursor and assign it back on success, so a
 * failed attempt leaves the caller's position alone and another form can be tried.
 */
#include "stamp_text.h"

#include <chrono>

namespace pyrelume::stamp {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

bool timeOfDayIsReal(const Fields& f) {
    if (f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0) {
        return false;
    }
    // Second 60 is accepted only at 23:59, where leap seconds are inserted.
    return f.second <= 59 || (f.second == 60 && f.hour == 23 && f.minute == 59);
}

}  // namespace

SolarResult<TimePoint> instant(const Fields& f) {
    using namespace std::chrono;
    // Checked before the conversion to chrono's month and day, which hold only small values
    // reliably. Feb 30 passes here and is caught by date.ok() below.
    if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31) {
        return SolarFailure::ImpossibleDate;
    }
    const year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month)},
                              day{static_cast<unsigned>(f.day)}};
    if (!date.ok() || !timeOfDayIsReal(f)) {
        return SolarFailure::ImpossibleDate;
    }
    const TimePoint t = sys_days{date} + hours{f.hour} + minutes{f.minute} + seconds{f.second} +
                        milliseconds{f.millisecond};
    // Offsets count east of UTC, so 09:40 with +120 minutes becomes 07:40. Without an offset the
    // clock reading stays as it is.
    return t - minutes{f.offsetMinutes.value_or(0)};
}

bool Cursor::digitNext() const {
    return !atEnd() && isDigit(text_[at_]);
}

bool Cursor::digitBefore() const {
    return at_ > 0 && isDigit(text_[at_ - 1]);
}

bool Cursor::literal(char c) {
    if (atEnd() || text_[at_] != c) {
        return false;
    }
    ++at_;
    return true;
}

std::optional<char> Cursor::oneOf(std::string_view chars) {
    if (atEnd() || chars.find(text_[at_]) == std::string_view::npos) {
        return std::nullopt;
    }
    return text_[at_++];
}

std::optional<int> Cursor::number(int count) {
    // The first test keeps the unsigned subtraction from wrapping when the cursor starts beyond
    // the end.
    if (at_ > text_.size() || text_.size() - at_ < static_cast<std::size_t>(count)) {
        return std::nullopt;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text_[at_ + i];
        if (!isDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // Moves only once all digits are read, so a short or broken number consumes nothing.
    at_ += count;
    return value;
}

std::optional<int> Cursor::fractionMillis() {
    const std::size_t start = at_;
    if (!oneOf(".,")) {
        return std::nullopt;
    }
    if (!digitNext()) {
        // A point with no digit after it is given back, leaving "30." unread from the point on.
        at_ = start;
        return std::nullopt;
    }
    int millis = 0;
    int scale = 100;
    while (digitNext()) {
        // ".1234" adds 100, 20 and 3; scale is then 0, so later digits are consumed but add
        // nothing.
        millis += (text_[at_++] - '0') * scale;
        scale /= 10;
    }
    return millis;
}

bool readIsoDate(Cursor& cursor, Fields& fields) {
    Cursor c = cursor;
    const auto y = c.number(4);
    if (!y || !c.literal('-')) {
        return false;
    }
    const auto m = c.number(2);
    if (!m || !c.literal('-')) {
        return false;
    }
    const auto d = c.number(2);
    if (!d) {
        return false;
    }
    fields.year = *y;
    fields.month = *m;
    fields.day = *d;
    cursor = c;
    return true;
}

std::optional<int> readZone(Cursor& cursor) {
    if (cursor.oneOf("Zz")) {
        return 0;
    }
    Cursor c = cursor;
    const auto sign = c.oneOf("+-");
    const auto h = sign ? c.number(2) : std::nullopt;
    if (!h) {
        return std::nullopt;
    }
    int m = 0;
    if (c.literal(':')) {
        const auto mm = c.number(2);
        if (!mm) {
            // A colon promises minutes, so "+02:" is no zone at all, whereas "+02" alone is.
            return std::nullopt;
        }
        m = *mm;
    } else if (const auto mm = c.number(2)) {
        m = *mm;
    }
    // "+14:00" is 840 minutes and passes; "+14:15" and "+02:10" do not. The cursor then still
    // stands at the sign, so callers that require the end of the text reject it.
    if (m % 15 != 0 || m >= 60 || *h * 60 + m > 14 * 60) {
        return std::nullopt;
    }
    cursor = c;
    return *sign == '-' ? -(*h * 60 + m) : *h * 60 + m;
}

bool readIsoTimeOfDay(Cursor& cursor, Fields& fields, IsoStyle style) {
    Cursor c = cursor;
    if (!c.oneOf(style == IsoStyle::Text ? "Tt " : "T")) {
        return false;
    }
    const auto h = c.number(2);
    if (!h) {
        return false;
    }
    // The separator between hours and minutes is the one the seconds must use too.
    std::optional<char> sep = c.oneOf(style == IsoStyle::Text ? ":" : ":-");
    if (!sep && style == IsoStyle::Text) {
        return false;
    }
    const auto m = c.number(2);
    if (!m) {
        return false;
    }
    std::optional<int> s;
    // Without a separator the seconds must follow directly, as in "T094030". With one, "T09:40"
    // may stop here in text, but "T09:40:" fails.
    if (!sep || c.literal(*sep)) {
        s = c.number(2);
        if (!s) {
            return false;
        }
    } else if (style == IsoStyle::FileName) {
        return false;
    }
    // Nothing is written to fields until all required parts have matched.
    fields.hour = *h;
    fields.minute = *m;
    fields.second = s.value_or(0);
    fields.millisecond = s ? c.fractionMillis().value_or(0) : 0;
    // Stays empty when no valid zone follows, which marks the time as local.
    fields.offsetMinutes = readZone(c);
    cursor = c;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    // Quotes go only as a pair, hence the size test for a lone one. The inner text is trimmed
    // again, so "' 2024-08-05 '" loses its inner blanks too.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        return trimmed(text.substr(1, text.size() - 2));
    }
    return text;
}

}  // namespace pyrelume::stamp
