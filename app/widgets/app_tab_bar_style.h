#pragma once

#include "platform/async/guard.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// What stands at the trailing end of a tab bar. The bar takes up to two overlays: the first stands at the very
/// end; with a label it is an icon-and-label button (and the second overlay may stand before it), without one an
/// icon-only button whose room the tabs leave free even while it is a placeholder.
struct AppTabBarTrailing
{
    Q_GADGET
    QML_VALUE_TYPE(appTabBarTrailing)
    /// The labelled buttons stand in a row at the end and the tabs stop before it.
    Q_PROPERTY(bool labelled MEMBER labelled CONSTANT)
    /// The icon-only button is drawn.
    Q_PROPERTY(bool iconButtonShown MEMBER iconButtonShown CONSTANT)
    /// Room in pixels the tabs leave free at their end for the icon-only button, drawn or not.
    Q_PROPERTY(double stripEndGap MEMBER stripEndGap CONSTANT)
    /// Pixels between the labelled row and the bar's end.
    Q_PROPERTY(double rowEndMargin MEMBER rowEndMargin CONSTANT)
    /// The second overlay stands before the first.
    Q_PROPERTY(bool secondShown MEMBER secondShown CONSTANT)

public:
    bool labelled = false;
    bool iconButtonShown = false;
    double stripEndGap = 0;
    double rowEndMargin = 0;
    bool secondShown = false;

    friend bool operator==(const AppTabBarTrailing &, const AppTabBarTrailing &) = default;
};

/// The trailing end for a first overlay (`hasOverlay`, its label and placeholder flag) and a second one.
AppTabBarTrailing appTabBarTrailing(bool hasOverlay, const QString &label, bool placeholder, bool hasSecond);

/// The width of a labelled trailing button whose icon and label take `contentWidth`: a placeholder keeps the room
/// of an icon button empty instead.
double appTabBarLabelledButtonWidth(bool placeholder, double contentWidth);

/// The tab bar's trailing rules as QML reads them.
class AppTabBarStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE tavoni::AppTabBarTrailing trailing(
        bool hasOverlay, const QString &label, bool placeholder, bool hasSecond) const
    {
        return async::guard(QStringLiteral("[AppTabBar] "),
            [&] { return appTabBarTrailing(hasOverlay, label, placeholder, hasSecond); });
    }
    Q_INVOKABLE double labelledButtonWidth(bool placeholder, double contentWidth) const
    {
        return async::guard(
            QStringLiteral("[AppTabBar] "), [&] { return appTabBarLabelledButtonWidth(placeholder, contentWidth); });
    }
    /// Icon and label of an overlay button: accent while active, else the secondary text colour.
    Q_INVOKABLE QColor tint(bool active) const;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::AppTabBarTrailing)
