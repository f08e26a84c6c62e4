#pragma once

#include "app/views/detail/layout/lecture_tabs.h"
#include "app/views/detail/layout/wide_header_layout.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The rules of the detail screen's bars, split and header as QML reads them.
class DetailBars : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString paneShortcutHint READ paneShortcutHint CONSTANT)
    /// The width of the pane handle's grab area.
    Q_PROPERTY(double paneGrab READ paneGrab CONSTANT)

public:
    using QObject::QObject;

    static QString paneShortcutHint();
    static double paneGrab();

    Q_INVOKABLE double clampPane(double bodyWidth, double width) const;
    /// For `Keys.onPressed`, which sees key-downs only.
    Q_INVOKABLE bool isPaneShortcut(int key, int modifiers, bool autoRepeat) const;
    Q_INVOKABLE tavoni::WideHeaderParts headerParts(double width, double textScale) const;
    Q_INVOKABLE QString paneToggleTooltip(bool paneOpen) const;
    Q_INVOKABLE bool pillRowFadesRight(double contentX, double contentWidth, double viewportWidth) const;
    Q_INVOKABLE double pillRowCentredX(double pillX, double pillWidth, double viewportWidth, double contentWidth) const;
    Q_INVOKABLE int pillRevealDuration(bool firstReveal, bool reducedMotion) const;
    Q_INVOKABLE QString phonePillLabel(tavoni::PhonePill pill) const;
    /// The phone pill bar's pills in order, each as { key, label }.
    Q_INVOKABLE QVariantList phonePillItems() const;
};

} // namespace tavoni
