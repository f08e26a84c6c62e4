/*
 * Exposes the palette constants to QML as read-only colours. Each property reads a static
 * accessor, which passes one constant of palette.h through palette::color, so the values live
 * there alone and the object holds no colour state. QML reaches the object through create(), which
 * takes it from the container serving the engine. The properties are CONSTANT and have no change
 * signal, so a binding would not follow a colour that changed during a run.
 */
#pragma once

#include "app/theme/palette.h"
#include "platform/state/provider.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// The palette for QML: `color: AppColors.accent`. The same values as palette.h.
class AppColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor deepGreen READ deepGreen CONSTANT)
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textHint READ textHint CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(QColor inputFill READ inputFill CONSTANT)
    Q_PROPERTY(QColor surfaceMuted READ surfaceMuted CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor snackBar READ snackBar CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor softBorder READ softBorder CONSTANT)
    Q_PROPERTY(QColor cardShadow READ cardShadow CONSTANT)
    Q_PROPERTY(QColor dialogBarrier READ dialogBarrier CONSTANT)
    Q_PROPERTY(QColor blockingDrawerBarrier READ blockingDrawerBarrier CONSTANT)
    Q_PROPERTY(QColor companionDrawerBarrier READ companionDrawerBarrier CONSTANT)

public:
    // The parent has no default value, which leaves the class without a default constructor. QML
    // prefers a default constructor over create() when a singleton has both, and would then make
    // its own instance outside the container.
    explicit AppColors(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static AppColors *create(QQmlEngine *engine, QJSEngine *);

    /// `color` with its alpha set to `opacity` (0..1): `AppColors.withOpacity(AppColors.danger, 0.08)`.
    Q_INVOKABLE QColor withOpacity(const QColor &color, double opacity) const;

    // The accessors are static, so C++ code can read a colour without an instance, and the
    // property system calls them like ordinary getters. A new colour needs its constant in
    // palette.h, an accessor here and a Q_PROPERTY line above; without the last, QML reads it as
    // undefined.
    static QColor accent() { return palette::color(palette::accent); }
    static QColor deepGreen() { return palette::color(palette::deepGreen); }
    static QColor textPrimary() { return palette::color(palette::textPrimary); }
    static QColor textSecondary() { return palette::color(palette::textSecondary); }
    static QColor textHint() { return palette::color(palette::textHint); }
    static QColor border() { return palette::color(palette::border); }
    static QColor inputFill() { return palette::color(palette::inputFill); }
    static QColor surfaceMuted() { return palette::color(palette::surfaceMuted); }
    static QColor background() { return palette::color(palette::background); }
    static QColor surface() { return palette::color(palette::surface); }
    static QColor danger() { return palette::color(palette::danger); }
    static QColor snackBar() { return palette::color(palette::snackBar); }
    static QColor warning() { return palette::color(palette::warning); }
    static QColor softBorder() { return palette::color(palette::softBorder); }
    static QColor cardShadow() { return palette::color(palette::cardShadow); }
    static QColor dialogBarrier() { return palette::color(palette::dialogBarrier); }
    static QColor blockingDrawerBarrier() { return palette::color(palette::blockingDrawerBarrier); }
    static QColor companionDrawerBarrier() { return palette::color(palette::companionDrawerBarrier); }
};

/// The palette of one run.
extern const state::Provider<AppColors> appColorsProvider;

} // namespace tavoni
