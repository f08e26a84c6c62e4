#pragma once

#include "app/models/lecture.h"
#include "app/theme/reading_scale.h"
#include "app/views/detail/layout/detail_layout.h"
#include "app/widgets/app_action_menu.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// The entries of a lecture screen's menu: what may be done with the shown lecture on the layout it has.
class LectureMenu
{
public:
    // The values the entries answer the menu with.
    static inline const QString textSize = QStringLiteral("textSize");
    static inline const QString rename = QStringLiteral("rename");
    static inline const QString folder = QStringLiteral("folder");
    static inline const QString exportNotes = QStringLiteral("export");
    static inline const QString trash = QStringLiteral("trash");

    /// In menu order. Rename and move only for lectures whose title and folder the server keeps, the trash only
    /// for finished ones, the export never for a book; the wide reading entry only where the layout has a column to
    /// widen (`layout` none: outside a detail screen). The trash entry alone is destructive and set apart by a divider.
    static QList<AppMenuEntry> entries(
        const Lecture &lecture, const std::optional<DetailLayout> &layout, ReadingWidthMode widthMode);

    /// The wide layouts drop a compact menu from the button; a phone layout, or one not decided yet, raises a
    /// sheet titled with the lecture.
    static bool opensAsPopup(const std::optional<DetailLayout> &layout) { return layout && layout->isWide(); }
};

} // namespace tavoni
