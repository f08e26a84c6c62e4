#pragma once

#include "app/providers/book/book_view_state.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/views/books/screen/book_pill_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <vector>

Q_MOC_INCLUDE("app/providers/book/book_nav_notifier.h")
Q_MOC_INCLUDE("app/providers/book/book_view_provider.h")

namespace tavoni {

class BookNavNotifier;
class BookViewNotifier;

/// "한눈에", "핵심요약", "상세노트", "원문", "채팅": a book's tab and pill labels, the same in both layouts.
QString bookPillLabel(BookPhonePill pill);
/// "book_pill_" and the pill's name.
QString bookPillKey(BookPhonePill pill);
/// The list a repeated tap sends back to its top; the source pages and the chat have none.
TabTopTarget bookPillTabTop(BookPhonePill pill);
/// A chapter page is open in the notes tab, in front.
bool bookChapterOpen(const BookScreenState &state);
/// The contents button is offered: never on the glance tab, and not while the chat is chosen when the bar hides it
/// there.
bool bookTocButtonShown(const BookScreenState &state, bool hideOnStudy);

/// What a book's tab bars, pill bar and pager do with a tap: choose the tab or the chat, close an open chapter on a
/// second tap of the notes, and send a tab's list back to its top on a second tap. Also what their contents and
/// chapter-back buttons show.
class BookPillHandler : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString bookId MEMBER m_bookId NOTIFY stateChanged)
    Q_PROPERTY(tavoni::BookViewNotifier *view READ view WRITE setView NOTIFY stateChanged)
    Q_PROPERTY(tavoni::BookNavNotifier *nav MEMBER m_nav NOTIFY stateChanged)
    Q_PROPERTY(tavoni::TabTopNotifier *tabTop MEMBER m_tabTop NOTIFY stateChanged)
    /// The book's read tabs and phone pills in order (BookReadTab and BookPhonePill values), with their keys and
    /// labels; rows come and go one at a time, so the other rows' delegates stay.
    Q_PROPERTY(tavoni::BookPillListModel *readTabs READ readTabModel CONSTANT)
    Q_PROPERTY(tavoni::BookPillListModel *pills READ pillModel CONSTANT)
    /// The key points tab is offered.
    Q_PROPERTY(bool keyPointsShown READ keyPointsShown NOTIFY listsChanged)
    /// Where the current pill stands among the pills; 0 when it is not there.
    Q_PROPERTY(int pillIndex READ pillIndex NOTIFY positionChanged)
    /// The current pill and read tab.
    Q_PROPERTY(int pill READ pill NOTIFY stateChanged)
    Q_PROPERTY(int readTab READ readTab NOTIFY stateChanged)
    Q_PROPERTY(bool chatCurrent READ chatCurrent NOTIFY stateChanged)
    Q_PROPERTY(bool chapterOpen READ chapterOpen NOTIFY stateChanged)
    Q_PROPERTY(bool tocOpen READ tocOpen NOTIFY stateChanged)
    /// The wide bar's contents button.
    Q_PROPERTY(bool tocShown READ tocShown NOTIFY stateChanged)
    /// The pill bar's, which gives way while the chat is chosen.
    Q_PROPERTY(bool phoneTocShown READ phoneTocShown NOTIFY stateChanged)

public:
    using QObject::QObject;

    BookViewNotifier *view() const { return m_view; }
    void setView(BookViewNotifier *view);
    QList<int> readTabs() const;
    QList<int> pills() const;
    BookPillListModel *readTabModel() { return &m_readTabModel; }
    BookPillListModel *pillModel() { return &m_pillModel; }
    bool keyPointsShown() const { return readTabs().contains(int(BookReadTab::keyPoints)); }
    int pillIndex() const { return std::max(pills().indexOf(pill()), qsizetype(0)); }
    /// The pill at `index` of the pills; -1 outside them.
    Q_INVOKABLE int pillAt(int index) const;
    int pill() const { return int(bookPhonePill(state())); }
    int readTab() const { return int(state().readTab); }
    bool chatCurrent() const { return bookPhonePill(state()) == BookPhonePill::chat; }
    bool chapterOpen() const;
    bool tocOpen() const;
    bool tocShown() const;
    bool phoneTocShown() const;

    /// A tap on pill `pill` (a BookPhonePill) of the pill bar, or the pager settling on its page.
    Q_INVOKABLE void tapPill(int pill);
    /// A tap on read tab `tab` (a BookReadTab) of the wide bar.
    Q_INVOKABLE void tapReadTab(int tab);
    /// Closes the open chapter; false when none was open.
    bool retapNotesClosesChapter();
    Q_INVOKABLE void toggleToc();
    Q_INVOKABLE void closeChapter();
    Q_INVOKABLE QString label(int pill) const;
    Q_INVOKABLE QString key(int pill) const;

Q_SIGNALS:
    void stateChanged();
    void listsChanged();
    void positionChanged();

private:
    BookScreenState state() const;
    void selectRead(BookReadTab tab);
    void syncLists();

    QString m_bookId;
    QPointer<BookViewNotifier> m_view;
    QPointer<BookNavNotifier> m_nav;
    QPointer<TabTopNotifier> m_tabTop;
    QMetaObject::Connection m_viewChanged;
    QMetaObject::Connection m_chaptersChanged;
    std::vector<QMetaObject::Connection> m_listConnections;
    BookPillListModel m_readTabModel;
    BookPillListModel m_pillModel;
};

} // namespace tavoni
