#include "app/views/detail/layout/detail_layout.h"

#include "app/providers/layout/layout_state.h"

#include <QMetaEnum>

#include <algorithm>

namespace tavoni {

namespace {

// The reading side never gets less than this while wide; a phone screen needs this much more to turn wide.
constexpr double kReadingMin = 480;
constexpr double kReadingMinFromPhone = 520;
// The pane gives way down to this (or its stored width when smaller) before the screen falls back to phone.
constexpr double kPaneYield = 360;

} // namespace

QString DetailLayout::toString() const
{
    const char *name = QMetaEnum::fromType<DetailShape>().valueToKey(int(shape));
    return QStringLiteral("DetailLayout(DetailShape.%1, body=%2, pane=%3)")
        .arg(QLatin1String(name))
        .arg(bodyWidth)
        .arg(paneWidth);
}

DetailLayout detailLayout(bool hysteresis, std::optional<DetailShape> previous, bool userCollapsed, double bodyWidth,
    double storedPaneWidth, bool sideCourseCard)
{
    const double w = bodyWidth;
    const double c = clampPaneWidth(storedPaneWidth);
    const double d = std::min(c, kPaneYield);
    const double paneWidth = std::max(std::min(c, w - kReadingMin), d);

    bool wide = false;
    if (!isTablet(w) || sideCourseCard)
        wide = false;
    else if (hysteresis && previous == DetailShape::phone)
        wide = w - std::max(std::min(c, w - kReadingMinFromPhone), d) >= kReadingMinFromPhone;
    else
        wide = w - paneWidth >= kReadingMin;

    const DetailShape shape = !wide ? DetailShape::phone
        : userCollapsed             ? DetailShape::wideCollapsed
                                    : DetailShape::wideOpen;
    return { shape, w, paneWidth };
}

} // namespace tavoni
