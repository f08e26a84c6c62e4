#pragma once

#include "app/views/dashboard/list/lecture_row_view.h"
#include "app/widgets/value_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace tavoni {

// The lists a lecture card shows, as models a card makes for itself from its `lectureRowView`. Rows are known by
// their place: a progress tick hands the card a new view with the same lines and buttons, which then change nothing.

/// The status lines of a card (role `line`).
class LectureRowLines : public ValueListModel<LectureRowLine>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::LectureRowView row READ row WRITE setRow NOTIFY rowChanged)

public:
    explicit LectureRowLines(QObject *parent = nullptr);

    LectureRowView row() const { return m_row; }
    void setRow(const LectureRowView &row);

Q_SIGNALS:
    void rowChanged();

private:
    LectureRowView m_row;
};

/// The button rows of a card (role `buttonRow`).
class LectureRowButtonRows : public ValueListModel<LectureRowButtonRow>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::LectureRowView row READ row WRITE setRow NOTIFY rowChanged)

public:
    explicit LectureRowButtonRows(QObject *parent = nullptr);

    LectureRowView row() const { return m_row; }
    void setRow(const LectureRowView &row);

Q_SIGNALS:
    void rowChanged();

private:
    LectureRowView m_row;
};

/// The buttons one button row shows (role `button`): a full-width row only its first.
class LectureRowButtonList : public ValueListModel<LectureRowButton>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::LectureRowButtonRow buttonRow READ buttonRow WRITE setButtonRow NOTIFY buttonRowChanged)
    Q_PROPERTY(int count READ count NOTIFY buttonRowChanged)

public:
    explicit LectureRowButtonList(QObject *parent = nullptr);

    LectureRowButtonRow buttonRow() const { return m_buttonRow; }
    void setButtonRow(const LectureRowButtonRow &buttonRow);
    int count() const { return int(rows().size()); }

Q_SIGNALS:
    void buttonRowChanged();

private:
    LectureRowButtonRow m_buttonRow;
};

} // namespace tavoni
