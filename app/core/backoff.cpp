/*
 * Works out how long to wait before a request is tried again. The exponential wait and the
 * server's hint are computed separately, and backoffFloorHonoringServer takes the longer one.
 * inlineRetryDelay starts from that floor, tests it against a total budget and applies the jitter
 * last. Waits are in microseconds, while hints are read in seconds.
 */
#include "app/core/backoff.h"

#include "app/core/retry_jitter.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tavoni {

using std::chrono::microseconds;

namespace {

constexpr qint64 minHintSeconds = 5;
constexpr qint64 maxHintSeconds = 86400;
constexpr microseconds inlineRetryBudget { 30'000'000 };

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

// Booleans are left out on purpose of the list: hintOf then reads one as the text "true" or
// "false", which its digit pattern refuses.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

microseconds clampedSeconds(qint64 seconds)
{
    return std::chrono::seconds(std::clamp(seconds, minHintSeconds, maxHintSeconds));
}

std::optional<microseconds> hintOf(const QVariant &v)
{
    if (isNumber(v)) {
        const double n = v.toDouble();
        if (std::isnan(n))
            return std::nullopt;
        // Clamped before rounding so that huge values cannot overflow the conversion; the result is the same.
        return clampedSeconds(qint64(std::round(std::clamp(n, double(minHintSeconds), double(maxHintSeconds)))));
    }
    // Only whole decimal numbers pass: "120" gives 120 s and "2" is raised to 5 s, while "1.5" or
    // a date gives no hint.
    static const QRegularExpression decimalInteger(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = v.toString().trimmed();
    if (!decimalInteger.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // A run of digits too long for 64 bits gives no hint, unlike a huge numeric value, which is
    // clamped to a day.
    if (!ok)
        return std::nullopt;
    return clampedSeconds(n);
}

} // namespace

microseconds exponentialBackoff(int attempt, microseconds cap, microseconds base)
{
    // Attempts count from 1, and attempt 0 is treated like the first. With a base of 1 s, attempt
    // 4 gives 1 s × 2^3 = 8 s, or 5 s under a cap of 5 s.
    const int n = std::clamp(attempt - 1, 0, 30);
    qint64 value = 0;
    // For a positive base, a product beyond 64 bits is above any cap, so the cap is the answer.
    if (__builtin_mul_overflow(base.count(), qint64(1) << n, &value))
        return cap;
    return value < cap.count() ? microseconds(value) : cap;
}

std::optional<microseconds> serverRetryAfterOf(const http::RequestFailure &failure)
{
    QVariant v;
    const QVariant body = failure.body();
    if (body.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = body.toMap();
        v = map.value(QStringLiteral("retry_after_seconds"));
        const QVariant details = map.value(QStringLiteral("details"));
        if (isNull(v) && details.typeId() == QMetaType::QVariantMap)
            v = details.toMap().value(QStringLiteral("retry_after_seconds"));
    }
    if (isNull(v) && failure.hasResponse()) {
        if (const auto header = failure.headers().value(u"Retry-After"))
            v = *header;
    }
    if (isNull(v))
        return std::nullopt;
    return hintOf(v);
}

microseconds backoffFloorHonoringServer(
    int attempt, microseconds cap, const http::RequestFailure &failure, microseconds base)
{
    const microseconds e = exponentialBackoff(attempt, cap, base);
    const auto h = serverRetryAfterOf(failure);
    // With an exponential wait of 4 s, a hint of 60 s wins and a missing hint leaves 4 s.
    return h && e < *h ? *h : e;
}

std::optional<microseconds> inlineRetryDelay(
    int attempt, microseconds cap, const http::RequestFailure &failure, microseconds waitedSoFar)
{
    const microseconds floor = backoffFloorHonoringServer(attempt, cap, failure, std::chrono::seconds(1));
    // The budget is tested with one and a half times the floor, before the jitter is drawn. A
    // floor of 8 s counts as 12 s: after 18 s of waiting it just fits into 30 s, after 19 s it
    // does not. A floor above 20 s fails even on the first retry.
    const microseconds margin(std::llround(double(floor.count()) * 1.5));
    if (waitedSoFar + margin > inlineRetryBudget)
        return std::nullopt;
    return withRetryJitter(floor);
}

} // namespace tavoni
