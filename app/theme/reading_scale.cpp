/*
 * Converts the reading scale and the width mode to factors, labels and stored names, and stored
 * text back to values. Label and name of a scale are both computed from its factor, which makes
 * the factor switch the one place where a step's number is set. Reading back compares against
 * those computed names, so writing and parsing stay in step.
 */
#include "app/theme/reading_scale.h"

#include <cmath>

namespace tavoni {

double readingScaleFactor(ReadingScale scale)
{
    switch (scale) {
    case ReadingScale::p80:
        return 0.80;
    case ReadingScale::p85:
        return 0.85;
    case ReadingScale::p90:
        return 0.90;
    case ReadingScale::p95:
        return 0.95;
    case ReadingScale::p100:
        return 1.00;
    case ReadingScale::p110:
        return 1.10;
    case ReadingScale::p120:
        return 1.20;
    }
    return 1.0;
}

QString readingScaleLabel(ReadingScale scale)
{
    if (scale == ReadingScale::p100)
        return QStringLiteral("기본");
    return QString::number(std::lround(readingScaleFactor(scale) * 100)) + QLatin1Char('%');
}

QString readingScaleName(ReadingScale scale)
{
    // p85 gives 0.85, then 85, then "p85". Rounding absorbs the inexact binary form of such
    // factors. Changing a factor changes this name too, and a choice stored under the former name
    // would no longer be matched.
    return QStringLiteral("p") + QString::number(std::lround(readingScaleFactor(scale) * 100));
}

std::optional<ReadingScale> readingScaleFromStored(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    for (ReadingScale scale : readingScales) {
        if (*text == readingScaleName(scale))
            return scale;
    }
    // The older names cover four steps, from p90 to p120; p80, p85 and p95 have none.
    if (*text == QLatin1String("small"))
        return ReadingScale::p90;
    if (*text == QLatin1String("normal"))
        return ReadingScale::p100;
    if (*text == QLatin1String("large"))
        return ReadingScale::p110;
    if (*text == QLatin1String("extraLarge"))
        return ReadingScale::p120;
    return std::nullopt;
}

QString readingWidthModeName(ReadingWidthMode mode)
{
    return mode == ReadingWidthMode::wide ? QStringLiteral("wide") : QStringLiteral("readable");
}

std::optional<ReadingWidthMode> readingWidthModeFromStored(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    if (*text == QLatin1String("readable"))
        return ReadingWidthMode::readable;
    if (*text == QLatin1String("wide"))
        return ReadingWidthMode::wide;
    return std::nullopt;
}

} // namespace tavoni
