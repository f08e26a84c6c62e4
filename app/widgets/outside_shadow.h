#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The shadow of a translucent panel with rounded corners, painted only outside the panel's shape, so the glass
/// never shows its own shadow through itself: the shape moved 8 px down, blurred (sigma 12) in black at 14 %,
/// and a 1 px line of black at 8 % around the shape grown by half a pixel. `panel` is the panel's size; the
/// image is `shadowMargin` larger on every side, with the panel at (shadowMargin, shadowMargin).
QImage outsideShadowImage(const QSizeF &panel, double radius, double devicePixelRatio = 1.0);

/// The room the shadow takes around the panel on each side.
constexpr double shadowMargin = 44;

/// The outside shadow of a panel of any size, blurred once per corner radius: it keeps the shadow of a panel just
/// long enough that the middle of each side is straight beyond the blur's reach, and stretches that middle to the
/// panel's length. A side shorter than that is drawn at its own length, so only a change of such a side, of the
/// radius or of the pixel ratio blurs again.
class OutsideShadowPatch
{
public:
    /// Paints the shadow of a panel of size `panel` into `target`, which is the panel grown by `shadowMargin` on
    /// every side.
    void paint(QPainter &painter, const QRectF &target, const QSizeF &panel, double radius, double devicePixelRatio);
    /// How many shadows it blurred so far.
    int blurs() const { return m_blurs; }

private:
    QImage m_image;
    QSizeF m_base;
    double m_radius = -1;
    double m_ratio = 0;
    int m_blurs = 0;
};

/// Paints the outside shadow of the panel it surrounds. Place it `margin` larger than the panel on every side.
class OutsideShadow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(double margin READ margin CONSTANT)

public:
    explicit OutsideShadow(QQuickItem *parent = nullptr);

    double radius() const { return m_radius; }
    void setRadius(double radius);
    double margin() const { return shadowMargin; }

    void paint(QPainter *painter) override;
    /// How many shadows it blurred so far; a resize alone blurs none.
    int blurs() const { return m_patch.blurs(); }

Q_SIGNALS:
    void radiusChanged();

private:
    double m_radius = 0;
    OutsideShadowPatch m_patch;
};

} // namespace tavoni
