/*
 * Builds the menu rows of one lecture as plain values, each with a glyph, a label and the string
 * it answers with when pressed. Nothing is stored between calls, so a changed lecture, layout or
 * width mode shows only once the entries are built again.
 */
#include "app/views/detail/menu/lecture_menu.h"

#include "app/models/lecture_actions.h"
#include "app/theme/app_icons.h"
#include "app/views/detail/menu/reading_width_menu.h"

namespace tavoni {

namespace {

AppMenuEntry entry(IconRole icon, const QString &label, const QString &value)
{
    AppMenuEntry made;
    made.icon = iconGlyph(icon);
    made.label = label;
    made.value = value;
    return made;
}

} // namespace

QList<AppMenuEntry> LectureMenu::entries(
    const Lecture &lecture, const std::optional<DetailLayout> &layout, ReadingWidthMode widthMode)
{
    // Added without a condition, so the menu is never empty: a book that can be neither edited nor
    // trashed, on a layout with nothing to widen, still gets this one row.
    QList<AppMenuEntry> entries { entry(IconRole::textSize, QStringLiteral("글자 크기"), textSize) };
    if (std::optional<AppMenuEntry> wide = ReadingWidthMenu::entry(layout, widthMode))
        entries.append(*wide);
    if (LectureActions::canEditServerMeta(lecture)) {
        entries.append(entry(IconRole::edit, QStringLiteral("이름 바꾸기"), rename));
        entries.append(entry(IconRole::moveToFolder, QStringLiteral("폴더 이동"), folder));
    }
    // A book's notes are read on screen only: there is nothing of it to export.
    if (!lecture.isBook())
        entries.append(entry(IconRole::exportNotes, QStringLiteral("내보내기"), exportNotes));
    if (LectureActions::canTrash(lecture)) {
        AppMenuEntry toTrash = entry(IconRole::trash, QStringLiteral("휴지통으로 이동"), trash);
        toTrash.destructive = true;
        toTrash.dividerBefore = true;
        entries.append(toTrash);
    }
    return entries;
}

} // namespace tavoni
