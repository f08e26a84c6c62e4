/*
 * Feeds a card's status lines, button rows and single buttons to QML as list models. Each setter
 * ignores a value equal to the one it holds, else stores it, replaces the model's rows and signals
 * last.
 */
#include "app/views/dashboard/list/lecture_row_lists.h"

#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString lectureRowListsTag = QStringLiteral("[LectureRowLines] ");

} // namespace

LectureRowLines::LectureRowLines(QObject *parent)
    : ValueListModel<LectureRowLine>("line", parent)
{
}

void LectureRowLines::setRow(const LectureRowView &row)
{
    async::guard(lectureRowListsTag, [&] {
        if (row == m_row)
            return;
        m_row = row;
        setRows(row.lines);
        Q_EMIT rowChanged();
    });
}

LectureRowButtonRows::LectureRowButtonRows(QObject *parent)
    : ValueListModel<LectureRowButtonRow>("buttonRow", parent)
{
}

void LectureRowButtonRows::setRow(const LectureRowView &row)
{
    async::guard(lectureRowListsTag, [&] {
        if (row == m_row)
            return;
        // Stored before the signal, so a handler that reads `row` back gets the new view.
        m_row = row;
        setRows(row.buttonRows);
        Q_EMIT rowChanged();
    });
}

LectureRowButtonList::LectureRowButtonList(QObject *parent)
    : ValueListModel<LectureRowButton>("button", parent)
{
}

void LectureRowButtonList::setButtonRow(const LectureRowButtonRow &buttonRow)
{
    async::guard(lectureRowListsTag, [&] {
        if (buttonRow == m_buttonRow)
            return;
        m_buttonRow = buttonRow;
        // `first(n)` must not ask for more than the list holds, so a full-width row without
        // buttons takes 0 and gives an empty list.
        setRows(buttonRow.fullWidth ? buttonRow.buttons.first(std::min<qsizetype>(1, buttonRow.buttons.size()))
                                    : buttonRow.buttons);
        // Also announces `count`, which is read from the rows and so must follow `setRows`.
        Q_EMIT buttonRowChanged();
    });
}

} // namespace tavoni
