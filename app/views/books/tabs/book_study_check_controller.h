#pragma once

#include "app/views/books/tabs/book_overview_tab_controller.h"
#include "app/views/books/tabs/book_study_check_logic.h"
#include "app/widgets/value_list_model.h"

#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The state of a book's at-a-glance tab: its body, the lead card and the self-check card with its rows, each
/// question ticked as the tab's `StudyCheckSync` says and unfolded while the tab lives. `lectureId` is the book's
/// id; the tab hands in its item and the ticks.
class BookStudyCheckController : public tavoni::BookOverviewTabController
{
    Q_OBJECT
    QML_ELEMENT
    /// A BookStudyCheckBody.
    Q_PROPERTY(int body READ bodyValue NOTIFY changed)
    Q_PROPERTY(bool overviewCard READ overviewCard NOTIFY changed)
    Q_PROPERTY(QString lead READ lead NOTIFY changed)
    Q_PROPERTY(bool checkCard READ checkCard NOTIFY changed)
    /// One `row` (a bookSelfCheckRow) per row of the self-check card.
    Q_PROPERTY(QAbstractItemModel *rows READ rowsModel CONSTANT)
    /// A card is drawn: drawing it counts the book as opened.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    /// The ticked questions by their place in the overview's list.
    Q_PROPERTY(QList<int> checked READ checked WRITE setChecked NOTIFY checkedChanged)

public:
    explicit BookStudyCheckController(QObject *parent = nullptr);

    BookStudyCheckBody body() const { return m_body; }
    int bodyValue() const { return int(m_body); }
    bool overviewCard() const { return m_layout.overviewCard; }
    QString lead() const { return m_lead; }
    bool checkCard() const { return m_layout.checkCard; }
    QAbstractItemModel *rowsModel() { return &m_rows; }
    const QList<BookSelfCheckRow> &rows() const { return m_rows.rows(); }
    bool ready() const { return m_body == BookStudyCheckBody::cards && (overviewCard() || checkCard()); }
    QList<int> checked() const { return m_checked; }
    void setChecked(const QList<int> &checked);

    /// A tap on question `index`'s row: its answer folds open, or shut when it was open.
    Q_INVOKABLE void toggleOpen(int index);
    /// The error's retry: the manifest and the overview after the manifest failed, else the overview.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();
    void checkedChanged();

private:
    void rebuild() override;
    void showRows();

    BookStudyCheckBody m_body = BookStudyCheckBody::loading;
    BookSelfCheckLayout m_layout;
    QString m_lead;
    ValueListModel<BookSelfCheckRow> m_rows { "row" };
    QList<int> m_checked;
    QSet<int> m_open;
};

} // namespace tavoni
