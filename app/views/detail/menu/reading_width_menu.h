#pragma once

#include "app/theme/reading_scale.h"
#include "app/views/detail/layout/detail_layout.h"
#include "app/widgets/app_action_menu.h"

#include <QString>

#include <optional>

namespace tavoni {

class ReadingWidthNotifier;

/// The "넓게 보기" entry of the lecture and book screens' action menus, which switches the reading column between
/// readable and wide.
class ReadingWidthMenu
{
public:
    /// The value the entry answers the menu with.
    static inline const QString value = QStringLiteral("readingWidth");

    /// The entry for a screen laid out as `layout` (none outside a detail screen, which has no entry) while the run
    /// reads in `mode`. A phone layout narrower than 600 has no column to widen.
    static std::optional<AppMenuEntry> entry(const std::optional<DetailLayout> &layout, ReadingWidthMode mode);
    /// The screen's answer to `value`: readable becomes wide and back, and is remembered.
    static void toggle(ReadingWidthNotifier &widths);
};

} // namespace tavoni
