#pragma once

#include "platform/state/provider.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tavoni {

class ReducedMotionSource;

namespace motion {

/// Reduced only when the desktop says animations are switched off; saying nothing is not asking.
constexpr bool reduced(std::optional<bool> animationsDisabled)
{
    return animationsDisabled.value_or(false);
}

/// The duration to animate with: zero under reduced motion, else `durationMs`.
constexpr int of(std::optional<bool> animationsDisabled, int durationMs)
{
    return reduced(animationsDisabled) ? 0 : durationMs;
}

} // namespace motion

/// The one motion rule of the app: when the desktop asks for no animations, animated changes happen at once.
/// Layout motion of shared components goes through `AppMotion.of(ms)`; the entrance effects of empty states and
/// error blocks and the press scale of buttons deliberately do not.
class AppMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// True while the desktop asks for animations to be switched off.
    Q_PROPERTY(bool reduced READ reduced NOTIFY reducedChanged)
    /// Every page change on the desktop: a fade of this many milliseconds.
    Q_PROPERTY(int pageTransitionDuration READ pageTransitionDuration CONSTANT)
    /// `easing.type: Easing.BezierSpline; easing.bezierCurve: AppMotion.easeInOut`.
    Q_PROPERTY(QVariantList easeInOut READ easeInOut CONSTANT)
    Q_PROPERTY(QVariantList easeOutCubic READ easeOutCubic CONSTANT)

public:
    explicit AppMotion(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static AppMotion *create(QQmlEngine *engine, QJSEngine *);

    /// Follows `source` from now on; null is a desktop that says nothing. Not owned. Unless a source was set
    /// before QML first reads the motion rule, the desktop's settings portal is followed.
    void setSource(ReducedMotionSource *source);

    bool reduced() const;
    /// Zero under reduced motion, else `durationMs`. A QML binding that calls it does not follow later changes of
    /// the setting; bindings read `reduced` instead.
    Q_INVOKABLE int of(int durationMs) const;

    static constexpr int pageTransitionDuration() { return 300; }
    static QVariantList easeInOut();
    static QVariantList easeOutCubic();

Q_SIGNALS:
    void reducedChanged();

private:
    void update();

    QPointer<ReducedMotionSource> m_source;
    QMetaObject::Connection m_connection;
    bool m_reduced = false;
    bool m_sourceChosen = false;
};

/// The motion rule of one run.
extern const state::Provider<AppMotion> appMotionProvider;

} // namespace tavoni
