#include <array>
#include <optional>

#include "solar/capture_time.h"
#include "stamp_text.h"

namespace pyrelume {

namespace {

using stamp::Cursor;
using stamp::Fields;

// What a reader found at the cursor: not its form, its form read whole, or its form followed by
// digits it cannot place, which must not be dropped.
enum class Reading { NotThisForm, Read, Unplaced };

Reading readWhen(bool shaped) {
    return shaped ? Reading::Read : Reading::NotThisForm;
}

// Each reader tries one stamp form at the cursor and says whether the text has that shape;
// whether it names a real moment is decided afterwards, so that a false match is skipped.
using StampReader = Reading (*)(Cursor&, Fields&);

Reading readIso(Cursor& c, Fields& f) {
    return readWhen(stamp::readIsoDate(c, f) &&
                    stamp::readIsoTimeOfDay(c, f, stamp::IsoStyle::FileName));
}

// "YYYYMMDD".
bool readCompactDate(Cursor& c, Fields& f) {
    const auto y = c.number(4);
    const auto mo = y ? c.number(2) : std::nullopt;
    const auto d = mo ? c.number(2) : std::nullopt;
    if (!d) {
        return false;
    }
    f.year = *y;
    f.month = *mo;
    f.day = *d;
    return true;
}

// ISO 8601's basic form, "YYYYMMDDThhmmss[Z|+hhmm]", as satellite archives name their files.
Reading readIsoBasic(Cursor& c, Fields& f) {
    return readWhen(readCompactDate(c, f) &&
                    stamp::readIsoTimeOfDay(c, f, stamp::IsoStyle::FileName));
}

// WinJUPOS' "YYYY-MM-DD-hhmm_t", t in tenths of a minute. "_30" could be seconds, hundredths
// of a minute or a counter: rather than guess, the stamp is not taken.
Reading readDateHourMinuteTenth(Cursor& c, Fields& f) {
    if (!stamp::readIsoDate(c, f) || !c.literal('-')) {
        return Reading::NotThisForm;
    }
    const auto h = c.number(2);
    const auto m = h ? c.number(2) : std::nullopt;
    if (!m) {
        return Reading::NotThisForm;
    }
    f.hour = *h;
    f.minute = *m;
    Cursor tenth = c;
    if (tenth.literal('_') && tenth.digitNext()) {
        const auto t = tenth.number(1);
        if (tenth.digitNext()) {
            return Reading::Unplaced;
        }
        f.second = *t * 6;
        c = tenth;
    }
    return Reading::Read;
}

// "hh_mm_ss_YYYYMMDD".
Reading readTimeThenDate(Cursor& c, Fields& f) {
    const auto h = c.number(2);
    const auto m = h && c.literal('_') ? c.number(2) : std::nullopt;
    const auto s = m && c.literal('_') ? c.number(2) : std::nullopt;
    const auto y = s && c.literal('_') ? c.number(4) : std::nullopt;
    const auto mo = y ? c.number(2) : std::nullopt;
    const auto d = mo ? c.number(2) : std::nullopt;
    if (!d) {
        return Reading::NotThisForm;
    }
    f = stamp::localDateTime(*y, *mo, *d, *h, *m, *s);
    return Reading::Read;
}

// "YYYYMMDD_hhmmss", "YYYYMMDD-hhmmss" or, as GONG names its frames, "YYYYMMDDhhmmss".
Reading readCompactDateTime(Cursor& c, Fields& f) {
    if (!readCompactDate(c, f)) {
        return Reading::NotThisForm;
    }
    c.oneOf("_-");
    const auto h = c.number(2);
    const auto m = h ? c.number(2) : std::nullopt;
    const auto s = m ? c.number(2) : std::nullopt;
    if (!s) {
        return Reading::NotThisForm;
    }
    f.hour = *h;
    f.minute = *m;
    f.second = *s;
    return Reading::Read;
}

constexpr std::array<StampReader, 5> kReaders = {readIso, readDateHourMinuteTenth, readTimeThenDate,
                                                 readIsoBasic, readCompactDateTime};

std::string_view baseName(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

SolarResult<CaptureTime> captureTimeFromFileName(std::string_view path) {
    const std::string_view name = baseName(path);
    // Why the first stamp that was not taken was not, should no later one be.
    std::optional<SolarFailure> skipped;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const Cursor start(name, at);
        // Digits on either side mean we are inside a longer number, not at a stamp.
        if (start.digitBefore()) {
            continue;
        }
        for (const StampReader read : kReaders) {
            Cursor c = start;
            Fields fields;
            const Reading reading = read(c, fields);
            if (reading == Reading::NotThisForm || c.digitNext()) {
                continue;
            }
            if (reading == Reading::Unplaced) {
                skipped = skipped.value_or(SolarFailure::UnplacedDigits);
                continue;
            }
            const auto time = stamp::instant(fields);
            if (time) {
                return CaptureTime{*time, CaptureTimeSource::FileName,
                                   fields.offsetMinutes.has_value()};
            }
            skipped = skipped.value_or(SolarFailure::ImpossibleDate);
        }
    }
    return skipped.value_or(SolarFailure::Absent);
}

}  // namespace pyrelume
