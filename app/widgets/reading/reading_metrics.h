#pragma once

#include "app/theme/reading_role.h"
#include "app/theme/reading_scale.h"
#include "platform/async/guard.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The inner space left and right of a reading card, logical pixels: wider in the reading column of a detail screen.
inline constexpr double readingCardSideInsetInColumn = 28;
inline constexpr double readingCardSideInsetElsewhere = 16;
/// The inner space above and below a reading card's content.
inline constexpr double readingCardVerticalInset = 16;

/// The side inset of a reading card inside a `WideReadingScope` or elsewhere.
double readingCardSideInset(bool insideScope);

/// Where a box `size` px high (before text scaling) sits beside the first line of `role` text under the reading scale
/// `readingFactor`: its height after scaling, and how far below the line's top it starts so that it is centred on
/// the line (0 when it is taller than the line).
struct FirstLineBox
{
    double top = 0;
    double height = 0;
};
FirstLineBox firstLineBox(ReadingRole role, double size, double readingFactor);

/// The slider position of `scale`, 0 for the smallest step.
int readingScalePosition(ReadingScale scale);
/// The step whose slider position is nearest to `position`.
ReadingScale readingScaleNearest(double position);

/// The reading column's numbers for QML: `ReadingMetrics.cardSideInset(WideReadingScope.inside)`.
class ReadingMetrics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double cardSideInset(bool insideScope) const
    {
        return async::guard(QStringLiteral("[ReadingMetrics] "), [&] { return readingCardSideInset(insideScope); });
    }
    Q_INVOKABLE double cardVerticalInset() const { return readingCardVerticalInset; }
    /// `firstLineBox` of a role given by name: its top.
    Q_INVOKABLE double firstLineBoxTop(const QString &role, double size, double readingFactor) const;
    /// `firstLineBox` of a role given by name: its height.
    Q_INVOKABLE double firstLineBoxHeight(const QString &role, double size, double readingFactor) const;
    /// The slider position of the step named `name` ("p80" … "p120"); that of p100 for an unknown name.
    Q_INVOKABLE int scalePosition(const QString &name) const;
    /// The name of the step nearest to slider position `position`.
    Q_INVOKABLE QString scaleNearest(double position) const;
    /// The factor of the largest step.
    Q_INVOKABLE double largestScaleFactor() const;
};

} // namespace tavoni
