#pragma once

#include "platform/async/guard.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// How a fade switcher hands over from one content to the next, in milliseconds: the leaving content fades out
/// during the first quarter, then the arriving one fades in during the rest. With `immediate` nothing animates:
/// the arriving content shows whole at once and the leaving one goes at once.
struct AppFadeTimeline
{
    Q_GADGET
    QML_VALUE_TYPE(appFadeTimeline)
    Q_PROPERTY(bool immediate MEMBER immediate CONSTANT)
    Q_PROPERTY(int fadeOut MEMBER fadeOut CONSTANT)
    /// The arriving content waits this long, fully clear, before it starts to fade in.
    Q_PROPERTY(int fadeInDelay MEMBER fadeInDelay CONSTANT)
    Q_PROPERTY(int fadeIn MEMBER fadeIn CONSTANT)

public:
    bool immediate = true;
    int fadeOut = 0;
    int fadeInDelay = 0;
    int fadeIn = 0;

    friend bool operator==(const AppFadeTimeline &, const AppFadeTimeline &) = default;
};

/// The hand-over over `durationMs`. The first content (`replacing` false) shows as it is, and under reduced
/// motion every change is immediate.
AppFadeTimeline appFadeTimeline(int durationMs, bool replacing, bool reducedMotion);

/// The fade switcher's timeline as QML reads it.
class AppFadeSwitcherStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE tavoni::AppFadeTimeline timeline(int durationMs, bool replacing, bool reducedMotion) const
    {
        return async::guard(
            QStringLiteral("[AppFade] "), [&] { return appFadeTimeline(durationMs, replacing, reducedMotion); });
    }
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::AppFadeTimeline)
