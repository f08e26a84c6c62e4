/*
 * Scales font sizes, either by one factor or by a reading factor on top of a base scaler with
 * optional limits. A reading scaler is not altered by `clamp` or `withReading`; they return a new
 * one that shares the base. Equality and hash are built from the same values, so equal scalers
 * hash alike.
 */
#include "app/theme/text_scaler.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

// Bounds made by `clamp` never cross; bounds given by hand may, and then the maximum wins.
double within(double value, double min, double max)
{
    return std::min(std::max(value, min), max);
}

} // namespace

std::shared_ptr<const TextScaler> LinearTextScaler::noScaling()
{
    static const auto none = std::make_shared<const LinearTextScaler>(1.0);
    return none;
}

bool LinearTextScaler::equals(const TextScaler &other) const
{
    const auto *linear = dynamic_cast<const LinearTextScaler *>(&other);
    return linear && linear->m_factor == m_factor;
}

std::size_t LinearTextScaler::hash() const
{
    return qHash(m_factor);
}

QString LinearTextScaler::toString() const
{
    return m_factor == 1.0 ? QStringLiteral("no scaling") : QStringLiteral("linear (%1x)").arg(m_factor);
}

ReadingTextScaler::ReadingTextScaler(
    std::shared_ptr<const TextScaler> base, double readingFactor, double minScaleFactor, double maxScaleFactor)
    : m_base(base ? std::move(base) : LinearTextScaler::noScaling())
    , m_readingFactor(readingFactor)
    , m_min(minScaleFactor)
    , m_max(maxScaleFactor)
{
}

double ReadingTextScaler::scale(double fontSize) const
{
    // The reading factor goes in before the base scaler, so a base that treats sizes unevenly sees
    // the enlarged size.
    const double scaled = m_base->scale(m_readingFactor * fontSize);
    // Leaving early also avoids multiplying an infinite maximum by a font size of 0, which gives
    // NaN.
    if (m_min <= 0 && std::isinf(m_max))
        return scaled;
    // Limits are relative to the unscaled size: 20 at reading factor 1.2 over no scaling is 24,
    // and a maximum of 1.1 brings it to 22.
    return within(scaled, m_min * fontSize, m_max * fontSize);
}

double ReadingTextScaler::textScaleFactor() const
{
    return within(m_base->textScaleFactor() * m_readingFactor, m_min, m_max);
}

ReadingTextScaler ReadingTextScaler::clamp(double minScaleFactor, double maxScaleFactor) const
{
    // New limits can narrow the existing ones but not widen them. If the ranges don't meet, both
    // ends fall on the maximum: 0.8 to 1.1 clamped to 1.2 to 1.5 becomes 1.1 to 1.1.
    const double max = std::min(m_max, maxScaleFactor);
    const double min = std::min(std::max(m_min, minScaleFactor), max);
    return ReadingTextScaler(m_base, m_readingFactor, min, max);
}

ReadingTextScaler ReadingTextScaler::withReading(double readingFactor) const
{
    return ReadingTextScaler(m_base, readingFactor, m_min, m_max);
}

bool ReadingTextScaler::equals(const TextScaler &other) const
{
    const auto *reading = dynamic_cast<const ReadingTextScaler *>(&other);
    // Bases are compared by value, so two separately made but equal bases count as the same.
    return reading && reading->m_readingFactor == m_readingFactor && reading->m_min == m_min && reading->m_max == m_max
        && reading->m_base->equals(*m_base);
}

std::size_t ReadingTextScaler::hash() const
{
    return qHashMulti(0, m_base->hash(), m_readingFactor, m_min, m_max);
}

QString ReadingTextScaler::toString() const
{
    return QStringLiteral("ReadingTextScaler(읽기 %1 · 바탕 %2)")
        .arg(QString::number(m_readingFactor, 'f', 2), m_base->toString());
}

} // namespace tavoni
