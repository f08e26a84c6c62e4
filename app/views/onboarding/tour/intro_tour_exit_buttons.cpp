/*
 * Serves the last step's exits to QML as a flat list model. The list is taken from the request
 * once, at construction, and does not change afterwards, so the model has no row or data change
 * signals to send. Label, icon and the primary flag are worked out on each read.
 */
#include "app/views/onboarding/tour/intro_tour_exit_buttons.h"

#include "app/theme/app_icons.h"
#include "app/views/onboarding/tour/intro_tour_exits.h"

namespace tavoni {

namespace {

IconRole exitIcon(IntroTourExit exit)
{
    switch (exit) {
    case IntroTourExit::youtube:
        return IconRole::videoLink;
    case IntroTourExit::file:
        return IconRole::fileUpload;
    case IntroTourExit::pdf:
        return IconRole::pdfFile;
    case IntroTourExit::record:
        return IconRole::microphone;
    }
    return IconRole::add;
}

} // namespace

IntroTourExitButtons::IntroTourExitButtons(const IntroTourRequest &request, QObject *parent)
    : QAbstractListModel(parent)
    , m_exits(offeredIntroTourExits(request))
{
}

int IntroTourExitButtons::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent must report 0 rows.
    return parent.isValid() ? 0 : int(m_exits.size());
}

QVariant IntroTourExitButtons::data(const QModelIndex &index, int role) const
{
    // Rejects an index from another model, out of range or with a parent, which keeps `at` below
    // within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const IntroTourExit exit = m_exits.at(index.row());
    switch (role) {
    case ExitRole:
        return int(exit);
    case LabelRole:
        return introTourExitLabel(exit);
    case GlyphRole:
        return iconGlyph(exitIcon(exit));
    case PrimaryRole:
        return index.row() == 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> IntroTourExitButtons::roleNames() const
{
    return { { ExitRole, "exit" }, { LabelRole, "label" }, { GlyphRole, "glyph" }, { PrimaryRole, "primary" } };
}

} // namespace tavoni
