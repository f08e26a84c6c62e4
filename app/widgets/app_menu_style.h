/*
 * Hands QML the popup's measurements from compile-time constants and its colours from the palette.
 * Each property is CONSTANT, so a binding reads it once and is never told of a change; a value
 * that may vary while the app runs would need a notify signal.
 */
#pragma once

#include "app/theme/palette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The fixed look of the action menu's popup.
class AppMenuStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double rowHeight READ rowHeight CONSTANT)
    Q_PROPERTY(double radius READ radius CONSTANT)
    Q_PROPERTY(double borderWidth READ borderWidth CONSTANT)
    Q_PROPERTY(QColor borderColor READ borderColor CONSTANT)
    Q_PROPERTY(QColor shadowColor READ shadowColor CONSTANT)
    /// The narrowest the popup gets.
    Q_PROPERTY(double minimumWidth READ minimumWidth CONSTANT)

public:
    using QObject::QObject;

    static constexpr double kRowHeight = 28;
    static constexpr double kRadius = 8;
    static constexpr double kBorderWidth = 0.5;
    static constexpr double kMinimumWidth = 184;

    double rowHeight() const { return kRowHeight; }
    double radius() const { return kRadius; }
    double borderWidth() const { return kBorderWidth; }
    double minimumWidth() const { return kMinimumWidth; }
    QColor borderColor() const { return palette::color(palette::border); }
    // Black at 18 % opacity, an alpha of about 46 out of 255.
    QColor shadowColor() const { return palette::color(palette::withOpacity(0xFF000000, 0.18)); }
};

} // namespace tavoni
