#include "app/widgets/app_contrast.h"
#include "app/widgets/outside_shadow.h"
#include "tests/app/widgets/widget_window.h"

#include <QColor>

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
    ASSERT_EQ(image.size(), QSize(240 + 2 * 44, 56 + 2 * 44));
    const double left = shadowMargin;
    const double top = shadowMargin;

    for (double x : { left + 28, left + 120, left + 212 })
        for (double y : { top + 2, top + 28, top + 54 })
            EXPECT_EQ(alphaAt(image, x, y), 0) << "inside the pill at " << x << "," << y;
    // The pill's rounded ends leave the panel's corners outside its shape, where the shadow shows.
    EXPECT_GT(alphaAt(image, left + 1, top + 55), 0);
    EXPECT_GT(alphaAt(image, left + 120, top + 56 + 8), alphaAt(image, left + 120, top - 8))
        << "the shadow falls 8 px below";
    EXPECT_EQ(alphaAt(image, 0, 0), 0) << "it fades out within the margin";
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

    container.read(appContrastProvider)->setHigh(true);
    EXPECT_FALSE(blur->isVisible());
    EXPECT_NEAR(fill->property("color").value<QColor>().alphaF(), 0.94, 0.01);
}

} // namespace
} // namespace tavoni
