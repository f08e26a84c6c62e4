/*
 * Checks the shadow around glass panels and the way a glass surface reacts to high contrast and to
 * resizing. Shadow images are compared pixel by pixel through their alpha, with an image made for
 * the exact panel size as the reference for the stretched patch. The surface tests load QML and
 * read its named parts, and they grab the window to make it draw before counting blurs.
 */
#include "app/widgets/app_contrast.h"
#include "app/widgets/outside_shadow.h"
#include "tests/app/widgets/widget_window.h"

#include <QColor>
#include <QPainter>

#include <tuple>

namespace tavoni {
namespace {

int alphaAt(const QImage &image, double x, double y)
{
    return qAlpha(image.pixel(int(x), int(y)));
}

TEST(OutsideShadowTest, APillCastsItsShadowOnlyOutsideItself)
{
    const QSizeF panel(240, 56);
    const QImage image = outsideShadowImage(panel, 999);
    // The image is the panel with 44 px added on each side, here 328 by 144.
    ASSERT_EQ(image.size(), QSize(240 + 2 * 44, 56 + 2 * 44));
    const double left = shadowMargin;
    const double top = shadowMargin;

    // The rounded ends of a pill 56 high have a radius of 28, so the outer columns run through the
    // centres of the ends, and even the points 2 px from an edge lie inside the shape.
    for (double x : { left + 28, left + 120, left + 212 })
        for (double y : { top + 2, top + 28, top + 54 })
            EXPECT_EQ(alphaAt(image, x, y), 0) << "inside the pill at " << x << "," << y;
    // The pill's rounded ends leave the panel's corners outside its shape, where the shadow shows.
    EXPECT_GT(alphaAt(image, left + 1, top + 55), 0);
    // Both points lie 8 px from the panel, one below and one above, so a shadow without an offset
    // would give them equal alpha.
    EXPECT_GT(alphaAt(image, left + 120, top + 56 + 8), alphaAt(image, left + 120, top - 8))
        << "the shadow falls 8 px below";
    EXPECT_EQ(alphaAt(image, 0, 0), 0) << "it fades out within the margin";
}

TEST(OutsideShadowTest, AStretchedShadowMatchesOneMadeForThePanelsOwnSize)
{
    const std::tuple<const char *, QSizeF, double> cases[] = {
        { "a large panel", { 420, 260 }, 16 },
        { "a wide pill", { 360, 56 }, 999 },
        { "a panel shorter than any stretch", { 60, 40 }, 8 },
        { "square corners", { 300, 200 }, 0 },
    };
    for (const auto &[name, panel, radius] : cases) {
        SCOPED_TRACE(name);
        const QImage exact = outsideShadowImage(panel, radius);
        QImage stretched(exact.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it is cleared before the patch is painted on
        // it.
        stretched.fill(Qt::transparent);
        OutsideShadowPatch patch;
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&stretched);
            patch.paint(painter, QRectF(QPointF(0, 0), exact.size()), panel, radius, 1.0);
        }
        int worst = 0;
        for (int y = 0; y < exact.height(); ++y)
            for (int x = 0; x < exact.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(exact.pixel(x, y)) - qAlpha(stretched.pixel(x, y))));
        // One step of alpha out of 255 is allowed, and the worst pixel decides, so a seam cannot
        // hide in an average.
        EXPECT_LE(worst, 1);
    }
}

class GlassUiTest : public test::WidgetWindow
{
};

TEST_F(GlassUiTest, HighContrastDropsTheBlurForANearlyOpaqueFill)
{
    ASSERT_TRUE(load("Rectangle { id: page; anchors.fill: parent; color: \"#10B981\" }\n"
                     "GlassSurface { x: 40; y: 40; width: 200; height: 60; radius: 999; backdrop: page }"));
    QQuickItem *blur = find("glassBlur");
    QQuickItem *fill = find("glassFill");
    EXPECT_TRUE(blur->isVisible());
    EXPECT_NEAR(fill->property("color").value<QColor>().alphaF(), 0.3, 0.01);

    // The contrast changes while the surface is on screen, so the same two items must update
    // without a reload.
    container.read(appContrastProvider)->setHigh(true);
    EXPECT_FALSE(blur->isVisible());
    EXPECT_NEAR(fill->property("color").value<QColor>().alphaF(), 0.94, 0.01);
}

TEST_F(GlassUiTest, AResizeReusesTheBlurredShadowAndANewRadiusBlursAgain)
{
    // The pill keeps its height of 56, so its ends keep their curve and only the straight part
    // grows.
    struct Case
    {
        const char *name;
        QSizeF from;
        QSizeF to;
        double radius;
    } cases[] = {
        { "a panel growing both ways", { 300, 200 }, { 420, 260 }, 16 },
        { "a pill growing wider", { 240, 56 }, { 330, 56 }, 999 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(QByteArray("GlassSurface { objectName: \"glass\"; x: 60; y: 60; width: ")
            + QByteArray::number(c.from.width()) + "; height: " + QByteArray::number(c.from.height())
            + "; radius: " + QByteArray::number(c.radius) + " }"));
        QQuickItem *glass = find("glass");
        auto *shadow = qobject_cast<OutsideShadow *>(find("glassShadow"));
        ASSERT_TRUE(shadow);
        // Grabbing the window forces a render, and the count is read only after that; the first
        // drawing accounts for one blur.
        window.grabWindow();
        ASSERT_EQ(shadow->blurs(), 1);

        glass->setSize(c.to);
        window.grabWindow();
        EXPECT_DOUBLE_EQ(shadow->width(), c.to.width() + 2 * shadowMargin);
        EXPECT_EQ(shadow->blurs(), 1) << "a resize blurs nothing";

        // The size stays as it is here, so the second blur can come only from the radius.
        glass->setProperty("radius", 20);
        window.grabWindow();
        EXPECT_EQ(shadow->blurs(), 2) << "a new radius blurs once";
    }
}

} // namespace
} // namespace tavoni
