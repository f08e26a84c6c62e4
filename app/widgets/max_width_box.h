#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The padding that keeps a reading column at most `MaxWidthRules::readingWidth` wide and never closer to the
/// edges than its minimum.
class ReadingPadding
{
    Q_GADGET
    QML_VALUE_TYPE(readingPadding)
    /// On the left and on the right alike.
    Q_PROPERTY(qreal horizontal MEMBER horizontal CONSTANT)
    /// Above and below.
    Q_PROPERTY(qreal vertical MEMBER vertical CONSTANT)

public:
    qreal horizontal = 0;
    qreal vertical = 0;

    friend bool operator==(const ReadingPadding &, const ReadingPadding &) = default;
};

/// The width cap of the reading screens, for QML: `MaxWidthRules.readingPadding(width, 16)`.
class MaxWidthRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal readingWidth READ maxReadingWidth CONSTANT)

public:
    /// The widest a reading column gets, in pixels.
    static constexpr qreal readingWidth = 820;

    using QObject::QObject;

    static qreal maxReadingWidth() { return readingWidth; }

    /// Horizontally half of what `width` has beyond the reading width, but at least `pad`; vertically `pad`.
    Q_INVOKABLE static tavoni::ReadingPadding readingPadding(qreal width, qreal pad);
};

} // namespace tavoni
