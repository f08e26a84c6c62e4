/*
 * Paints a soft shadow around a rounded panel and leaves the panel's own area empty. The item
 * derives the panel's size from its own and hands it to its patch, which keeps one blurred image
 * and renders another only when the reduced size, the rounding or the pixel ratio differs. The
 * patch then cuts the image into nine pieces and stretches the middle ones over the target. Sizes
 * are logical until an image is made; blurring and cutting count device pixels.
 */
#include "app/widgets/outside_shadow.h"
#include "platform/async/guard.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavoni {

namespace {

const QString outsideShadowTag = QStringLiteral("[OutsideShadow] ");

// These values depend on each other and on `shadowMargin`: the blur reaches 3 * 12 = 36, and with
// the offset of 8 that makes 44, the margin. A larger offset or sigma needs a larger margin, or
// the shadow is cut off at the bottom.
constexpr double kOffset = 8;
constexpr double kSigma = 12;
// Pixels beyond which the blur kernel (three sigmas) reaches nothing.
constexpr double kBlurReach = 36;

// The shortest side from which the shadow's middle stretches without change: its straight part, moved down by the
// offset, reaches past the blur on both sides of the middle.
double stretchableFrom(double radius)
{
    // Radius 12 gives 24 + 88 + 2 = 114.
    return 2 * radius + 2 * (kBlurReach + kOffset) + 2;
}

QPainterPath roundedShape(const QRectF &rect, double radius)
{
    QPainterPath path;
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

// A separable Gaussian blur of the alpha channel of a premultiplied black image.
void blurAlpha(QImage &image, double sigma)
{
    // Sigma is in device pixels here: 12 at a pixel ratio of 2 is 24, so the radius is 72 and the
    // kernel has 145 weights.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    // With weights that sum to 1, an area that is opaque throughout the kernel's reach keeps its
    // alpha of 255.
    for (double &k : kernel)
        k /= sum;

    const int w = image.width();
    const int h = image.height();
    // Blurring rows into `pass` and then columns back into the image costs 2 * 145 products a
    // pixel instead of 145 * 145. Both buffers hold doubles, so rounding happens once, at the end.
    std::vector<double> alpha(size_t(w) * h), pass(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = qAlpha(line[x]);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * alpha[size_t(y) * w + std::clamp(x + i, 0, w - 1)];
            pass[size_t(y) * w + x] = v;
        }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * pass[size_t(std::clamp(y + i, 0, h - 1)) * w + x];
            // Black has zero colour channels at any alpha, so writing the alpha alone keeps the
            // pixel validly premultiplied.
            line[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(v)), 0, 255));
        }
    }
}

} // namespace

QImage outsideShadowImage(const QSizeF &panel, double radius, double devicePixelRatio)
{
    const QSizeF logical(panel.width() + 2 * shadowMargin, panel.height() + 2 * shadowMargin);
    const QSize pixels(
        int(std::ceil(logical.width() * devicePixelRatio)), int(std::ceil(logical.height() * devicePixelRatio)));
    if (pixels.isEmpty() || panel.isEmpty())
        return {};
    const QRectF shape(QPointF(shadowMargin, shadowMargin), panel);

    QImage blurred(pixels, QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    {
        // This block ends the painter before the blur reads and writes the same image's pixels
        // directly.
        QPainter painter(&blurred);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillPath(roundedShape(shape.translated(0, kOffset), radius), QColor(0, 0, 0, 255));
    }
    blurAlpha(blurred, kSigma * devicePixelRatio);

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(devicePixelRatio, devicePixelRatio);
    // Everything is painted through a clip of the whole image minus the panel's shape.
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), logical));
    painter.setClipPath(outside.subtracted(roundedShape(shape, radius)));
    painter.setOpacity(0.14);
    // `blurred` still has a pixel ratio of 1, so it is fitted to the logical rectangle and the
    // painter's scale brings it back to its device size.
    painter.drawImage(QRectF(QPointF(0, 0), logical), blurred);
    painter.setOpacity(1.0);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so growing the shape by 0.5 puts the line between the
    // panel's edge and 1 px outside it.
    painter.drawPath(roundedShape(shape.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5));
    painter.end();
    // Set only after painting: a painter applies an image's pixel ratio by itself, which would
    // double the explicit scale above.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

OutsideShadow::OutsideShadow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void OutsideShadow::setRadius(double radius)
{
    async::guard(outsideShadowTag, [&] {
        if (qFuzzyCompare(radius, m_radius))
            return;
        m_radius = radius;
        Q_EMIT radiusChanged();
        update();
    });
}

void OutsideShadowPatch::paint(
    QPainter &painter, const QRectF &target, const QSizeF &panel, double radius, double devicePixelRatio)
{
    if (panel.isEmpty())
        return;
    // Corners never round more than half the shorter side; the kept shadow has that rounding, not the asked one.
    const double rounding = std::clamp(radius, 0.0, std::min(panel.width(), panel.height()) / 2);
    const double stretchable = stretchableFrom(rounding);
    // Each side is reduced on its own. A 300 x 80 panel with radius 12 is kept as 114 x 80, so
    // widening it to 500 reuses the image, while a height of 90 blurs again.
    const QSizeF base(panel.width() < stretchable ? panel.width() : stretchable,
        panel.height() < stretchable ? panel.height() : stretchable);
    // The initial radius of -1 can't equal a clamped rounding, so the first paint renders an
    // image.
    if (base != m_base || rounding != m_radius || devicePixelRatio != m_ratio) {
        m_image = outsideShadowImage(base, rounding, devicePixelRatio);
        m_base = base;
        m_radius = rounding;
        m_ratio = devicePixelRatio;
        ++m_blurs;
    }
    if (m_image.isNull())
        return;

    // Nine pieces: the corners as they are, one pixel row and column through the middle stretched between them.
    const int w = m_image.width();
    const int h = m_image.height();
    const int midX = w / 2;
    const int midY = h / 2;
    // For a base of 114 at ratio 1 the image is 202 wide and splits into 101, 1 and 100 pixels.
    const int sourceX[] = { 0, midX, midX + 1, w };
    const int sourceY[] = { 0, midY, midY + 1, h };
    const double ratio = devicePixelRatio;
    // Dividing by the ratio keeps the corners at their natural size. With the 202 px image and a
    // target 388 wide, the cuts fall at 0, 101, 288 and 388, so the single middle pixel covers
    // 187.
    const double targetX[]
        = { target.left(), target.left() + midX / ratio, target.right() - (w - midX - 1) / ratio, target.right() };
    const double targetY[]
        = { target.top(), target.top() + midY / ratio, target.bottom() - (h - midY - 1) / ratio, target.bottom() };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRect from(
                sourceX[column], sourceY[row], sourceX[column + 1] - sourceX[column], sourceY[row + 1] - sourceY[row]);
            const QRectF to(QPointF(targetX[column], targetY[row]), QPointF(targetX[column + 1], targetY[row + 1]));
            if (!from.isEmpty() && !to.isEmpty())
                painter.drawImage(to, m_image, from);
        }
}

void OutsideShadow::paint(QPainter *painter)
{
    // An item no larger than its two margins gives an empty panel size, for which the patch paints
    // nothing.
    const QSizeF panel(width() - 2 * shadowMargin, height() - 2 * shadowMargin);
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    m_patch.paint(*painter, QRectF(0, 0, width(), height()), panel, m_radius, ratio);
}

} // namespace tavoni
