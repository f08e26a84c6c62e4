#pragma once

#include <QImage>
#include <QQuickPaintedItem>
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

/// Paints `outsideShadowImage` for the panel it surrounds. Place it `margin` larger than the panel on every side.
/// The image is made again only when the size or the corner radius changes.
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

Q_SIGNALS:
    void radiusChanged();

private:
    double m_radius = 0;
    QImage m_image;
    QSizeF m_imageSize;
    double m_imageRadius = -1;
};

} // namespace tavoni
