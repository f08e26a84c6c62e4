#include "platform/time/iso8601.h"

#include "platform/time/civil.h"
#include "platform/time/date_digits.h"

namespace tavoni::time {

namespace {

constexpr std::int64_t microsPerSecond = 1'000'000;
constexpr std::int64_t microsPerDay = 86'400 * microsPerSecond;
/// Years 1 to 9999 in UTC: the four-digit years `parseIso` reads.
constexpr std::int64_t firstInstant = daysFromCivil(CivilDate { 1, 1, 1 }) * microsPerDay;
constexpr std::int64_t pastLastInstant = daysFromCivil(CivilDate { 10000, 1, 1 }) * microsPerDay;

QString yearText(std::int64_t year)
{
    if (year >= 0 && year <= 9999)
        return zeroPadded(year, 4);
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + zeroPadded(year < 0 ? -year : year, 6);
}

/// Reads the text left to right; every read either consumes what it expects or leaves the position alone.
class Cursor
{
public:
    explicit Cursor(QStringView text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos == m_text.size(); }

    bool take(char16_t c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    /// Exactly `count` ASCII digits (other scripts' digits are not numbers on the wire).
    std::optional<int> number(int count)
    {
        if (m_text.size() - m_pos < count)
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = m_text[m_pos + i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c - u'0');
        }
        m_pos += count;
        return value;
    }

    /// One to nine digits after the decimal mark, as microseconds (digits past the sixth are cut off).
    std::optional<std::int64_t> fraction()
    {
        std::int64_t micros = 0;
        int digits = 0;
        while (!atEnd() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
            if (++digits > 9)
                return std::nullopt;
            if (digits <= 6)
                micros = micros * 10 + (m_text[m_pos].unicode() - u'0');
            ++m_pos;
        }
        if (digits == 0)
            return std::nullopt;
        for (int i = digits; i < 6; ++i)
            micros *= 10;
        return micros;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

/// The zone designator as an offset east of UTC in seconds; none for a malformed one. No designator means UTC.
std::optional<std::int64_t> readOffset(Cursor &in)
{
    if (in.atEnd() || in.take(u'Z'))
        return 0;
    int sign = 0;
    if (in.take(u'+'))
        sign = 1;
    else if (in.take(u'-'))
        sign = -1;
    else
        return std::nullopt;
    const auto hours = in.number(2);
    if (!hours || *hours > 23)
        return std::nullopt;
    in.take(u':');
    const auto minutes = in.number(2);
    if (!minutes || *minutes > 59)
        return std::nullopt;
    return sign * (*hours * 3600 + *minutes * 60);
}

} // namespace

QString formatIso(Instant t)
{
    const auto [days, microsOfDay] = splitDays(t.micros);
    const CivilDate date = civilFromDays(days);
    const std::int64_t seconds = microsOfDay / microsPerSecond;
    const std::int64_t subsecond = microsOfDay % microsPerSecond;

    QString text = yearText(date.year) + u'-' + zeroPadded(date.month, 2) + u'-' + zeroPadded(date.day, 2) + u'T'
        + zeroPadded(seconds / 3600, 2) + u':' + zeroPadded(seconds / 60 % 60, 2) + u':' + zeroPadded(seconds % 60, 2)
        + u'.' + zeroPadded(subsecond / 1000, 3);
    if (subsecond % 1000 != 0)
        text += zeroPadded(subsecond % 1000, 3);
    return text + u'Z';
}

std::optional<Instant> parseIso(QStringView text)
{
    Cursor in(text);
    const auto year = in.number(4);
    if (!year || *year < 1 || !in.take(u'-'))
        return std::nullopt;
    const auto month = in.number(2);
    if (!month || *month < 1 || *month > 12 || !in.take(u'-'))
        return std::nullopt;
    const auto day = in.number(2);
    if (!day || *day < 1 || *day > daysInMonth(*year, *month))
        return std::nullopt;

    const std::int64_t midnight = daysFromCivil(CivilDate { *year, *month, *day }) * microsPerDay;
    if (in.atEnd())
        return Instant { midnight };
    if (!in.take(u'T') && !in.take(u' '))
        return std::nullopt;

    const auto hour = in.number(2);
    if (!hour || *hour > 23 || !in.take(u':'))
        return std::nullopt;
    const auto minute = in.number(2);
    if (!minute || *minute > 59)
        return std::nullopt;
    int second = 0;
    std::int64_t subsecond = 0;
    if (in.take(u':')) {
        const auto s = in.number(2);
        if (!s || *s > 59)
            return std::nullopt;
        second = *s;
        if (in.take(u'.') || in.take(u',')) {
            const auto f = in.fraction();
            if (!f)
                return std::nullopt;
            subsecond = *f;
        }
    }

    const auto offset = readOffset(in);
    if (!offset || !in.atEnd())
        return std::nullopt;
    const std::int64_t local
        = midnight + (std::int64_t(*hour) * 3600 + *minute * 60 + second) * microsPerSecond + subsecond;
    const std::int64_t utc = local - *offset * microsPerSecond;
    // The range holds for the instant, not the local date: what is read here must read back after `formatIso`.
    if (utc < firstInstant || utc >= pastLastInstant)
        return std::nullopt;
    return Instant { utc };
}

} // namespace tavoni::time
