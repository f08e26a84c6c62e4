/*
 * Works out the reading column's measurements: where a box sits beside a line of text, and how
 * scale steps map to slider positions. The free functions do the arithmetic; the ReadingMetrics
 * methods turn the strings QML passes into roles and steps and call them inside async::guard,
 * holding no state.
 */
#include "app/widgets/reading/reading_metrics.h"

#include "app/theme/reading_typography.h"
#include "app/theme/text_scaler.h"
#include "platform/async/guard.h"

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

const QString readingMetricsTag = QStringLiteral("[ReadingMetrics] ");

} // namespace

double readingCardSideInset(bool insideScope)
{
    return insideScope ? readingCardSideInsetInColumn : readingCardSideInsetElsewhere;
}

FirstLineBox firstLineBox(ReadingRole role, double size, double readingFactor)
{
    // The box is scaled with the text it stands beside, so it stays level with the line at every scale.
    const ReadingTextScaler scaler(LinearTextScaler::noScaling(), followsReadingScale(role) ? readingFactor : 1.0);
    const double extent = readingRoleLineExtent(role, scaler);
    const double height = scaler.scale(size);
    // Half of the spare line height goes above the box: a 28 px line and a box scaled to 20 px
    // give a top of 4.
    return { extent > height ? (extent - height) / 2 : 0, height };
}

int readingScalePosition(ReadingScale scale)
{
    // A scale absent from readingScales would give its size, one past the last valid position.
    return int(std::find(readingScales.begin(), readingScales.end(), scale) - readingScales.begin());
}

ReadingScale readingScaleNearest(double position)
{
    // Clamping before rounding keeps the index in range; halves round up, so 1.5 picks index 2.
    const long nearest = std::lround(std::clamp(position, 0.0, double(readingScales.size() - 1)));
    return readingScales[std::size_t(nearest)];
}

double ReadingMetrics::firstLineBoxTop(const QString &role, double size, double readingFactor) const
{
    return async::guard(
        readingMetricsTag, [&] { return firstLineBox(ReadingTypography::roleFrom(role), size, readingFactor).top; });
}

double ReadingMetrics::firstLineBoxHeight(const QString &role, double size, double readingFactor) const
{
    return async::guard(
        readingMetricsTag, [&] { return firstLineBox(ReadingTypography::roleFrom(role), size, readingFactor).height; });
}

int ReadingMetrics::scalePosition(const QString &name) const
{
    return async::guard(readingMetricsTag,
        [&] { return readingScalePosition(readingScaleFromStored(name).value_or(ReadingScale::p100)); });
}

QString ReadingMetrics::scaleNearest(double position) const
{
    return async::guard(readingMetricsTag, [&] { return readingScaleName(readingScaleNearest(position)); });
}

double ReadingMetrics::largestScaleFactor() const
{
    // Relies on readingScales ending with its largest step.
    return async::guard(readingMetricsTag, [] { return readingScaleFactor(readingScales.back()); });
}

} // namespace tavoni
