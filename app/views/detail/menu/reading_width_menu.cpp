/*
 * Builds the menu row that widens the reading column and, once it is chosen, flips the width
 * through the notifier.
 */
#include "app/views/detail/menu/reading_width_menu.h"

#include "app/core/responsive.h"
#include "app/theme/app_icons.h"
#include "app/theme/reading_notifiers.h"

namespace tavoni {

std::optional<AppMenuEntry> ReadingWidthMenu::entry(const std::optional<DetailLayout> &layout, ReadingWidthMode mode)
{
    if (!layout || !(layout->isWide() || isTablet(layout->bodyWidth)))
        return std::nullopt;
    AppMenuEntry wide;
    wide.icon = iconGlyph(IconRole::readingWidth);
    wide.label = QStringLiteral("넓게 보기");
    wide.value = value;
    // Wide mode shows as a selected row, so choosing the selected row leads back to readable.
    wide.selected = mode == ReadingWidthMode::wide;
    return wide;
}

void ReadingWidthMenu::toggle(ReadingWidthNotifier &widths)
{
    widths.toggle();
}

} // namespace tavoni
