#pragma once

#include "app/views/onboarding/tour/intro_tour_slots.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The detail screen's two slots for the tour as QML binds them: set the placement, the area and the card's own
/// height, read `body` and `card`.
class IntroTourLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// An `IntroTourPlacement`.
    Q_PROPERTY(int placement READ placement WRITE setPlacement NOTIFY inputsChanged)
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY inputsChanged)
    Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY inputsChanged)
    /// The card's height when it takes its own.
    Q_PROPERTY(double naturalCardHeight READ naturalCardHeight WRITE setNaturalCardHeight NOTIFY inputsChanged)
    Q_PROPERTY(QRectF body READ body NOTIFY inputsChanged)
    Q_PROPERTY(QRectF card READ card NOTIFY inputsChanged)

public:
    using QObject::QObject;

    int placement() const { return int(m_placement); }
    void setPlacement(int placement);
    double areaWidth() const { return m_area.width(); }
    void setAreaWidth(double width);
    double areaHeight() const { return m_area.height(); }
    void setAreaHeight(double height);
    double naturalCardHeight() const { return m_cardHeight; }
    void setNaturalCardHeight(double height);
    QRectF body() const { return slots().body; }
    QRectF card() const { return slots().card; }

Q_SIGNALS:
    void inputsChanged();

private:
    IntroTourSlots slots() const { return introTourSlots(m_placement, m_area, m_cardHeight); }

    IntroTourPlacement m_placement = IntroTourPlacement::bottom;
    QSizeF m_area;
    double m_cardHeight = 0;
};

} // namespace tavoni
