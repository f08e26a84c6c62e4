#pragma once

#include "app/views/books/tabs/book_chapter_list_model.h"
#include "app/views/books/tabs/book_key_points_logic.h"
#include "app/views/books/tabs/book_overview_tab_controller.h"
#include "app/widgets/value_list_model.h"

#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("app/widgets/scroll/scroll_anchor_registry.h")

namespace tavoni {

class ScrollAnchorRegistry;

/// The state of a book's key points tab: its body, the card's parts, the contents of the chapters with key points
/// (open only on this tab) and the moves they start: a heading's link to its chapter's notes, a pick in the
/// contents gliding the card to that chapter's heading. `lectureId` is the book's id; the tab hands in its item.
class BookKeyPointsController : public tavoni::BookOverviewTabController
{
    Q_OBJECT
    QML_ELEMENT
    /// A BookKeyPointsBody.
    Q_PROPERTY(int body READ bodyValue NOTIFY bodyChanged)
    /// One `part` (a bookKeyPointsPart) per row.
    Q_PROPERTY(QAbstractItemModel *parts READ partsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *tocChapters READ tocModel CONSTANT)
    /// The card has a part: drawing it counts the book as opened.
    Q_PROPERTY(bool ready READ ready NOTIFY bodyChanged)
    Q_PROPERTY(bool tocOpen READ tocOpen NOTIFY tocChanged)
    /// The contents drawer was open on this tab once: its panel is built from then on.
    Q_PROPERTY(bool tocBuilt READ tocBuilt NOTIFY tocChanged)
    /// Where the chapters' headings stand in the card, by chapter number.
    Q_PROPERTY(tavoni::ScrollAnchorRegistry *headings READ headings CONSTANT)

public:
    explicit BookKeyPointsController(QObject *parent = nullptr);

    BookKeyPointsBody body() const { return m_body; }
    int bodyValue() const { return int(m_body); }
    QAbstractItemModel *partsModel() { return &m_parts; }
    const QList<BookKeyPointsPart> &parts() const { return m_parts.rows(); }
    QAbstractItemModel *tocModel() { return &m_toc; }
    bool ready() const { return m_body == BookKeyPointsBody::card && !parts().isEmpty(); }
    bool tocOpen() const { return m_tocOpen; }
    bool tocBuilt() const { return m_tocBuilt; }
    ScrollAnchorRegistry *headings() const { return m_headings; }

    /// A heading's link: chapter `chapterNo`'s notes at their top.
    Q_INVOKABLE void openChapter(int chapterNo);
    /// A pick in the contents: closes the drawer and glides the card to chapter `chapterNo`'s heading, if drawn.
    Q_INVOKABLE void pickToc(int chapterNo);
    Q_INVOKABLE void closeToc();
    /// The error's retry.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void bodyChanged();
    void tocChanged();

private:
    void rebuild() override;

    BookKeyPointsBody m_body = BookKeyPointsBody::loading;
    ValueListModel<BookKeyPointsPart> m_parts { "part" };
    BookChapterListModel m_toc;
    bool m_tocOpen = false;
    bool m_tocBuilt = false;
    ScrollAnchorRegistry *m_headings;
};

} // namespace tavoni
