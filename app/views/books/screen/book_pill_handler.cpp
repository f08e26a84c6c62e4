/*
 * Turns taps on a book's pills and read tabs into calls on m_nav, and answers QML from the state
 * held by m_view. Nothing here edits that state: a tap goes out through m_nav, and a change comes
 * back through the signals that setView connects, passed on as stateChanged, listsChanged and
 * positionChanged. Without a nav a tap does nothing; without a view the getters answer from a
 * default state and empty lists.
 */
#include "app/views/books/screen/book_pill_handler.h"

#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_view_provider.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString bookPillHandlerTag = QStringLiteral("[BookPills] ");

// Lets the read tabs share bookPillTabTop with the pills. The switch has no default, so a compiler
// that checks enums can report a missing tab; the last return covers a number outside the enum.
BookPhonePill pillOfTab(BookReadTab tab)
{
    switch (tab) {
    case BookReadTab::glance:
        return BookPhonePill::glance;
    case BookReadTab::keyPoints:
        return BookPhonePill::keyPoints;
    case BookReadTab::notes:
        return BookPhonePill::notes;
    case BookReadTab::source:
        return BookPhonePill::source;
    }
    return BookPhonePill::glance;
}

} // namespace

QString bookPillLabel(BookPhonePill pill)
{
    switch (pill) {
    case BookPhonePill::glance:
        return QStringLiteral("한눈에");
    case BookPhonePill::keyPoints:
        return QStringLiteral("핵심요약");
    case BookPhonePill::notes:
        return QStringLiteral("상세노트");
    case BookPhonePill::source:
        return QStringLiteral("원문");
    case BookPhonePill::chat:
        return QStringLiteral("채팅");
    }
    return {};
}

QString bookPillKey(BookPhonePill pill)
{
    switch (pill) {
    case BookPhonePill::glance:
        return QStringLiteral("book_pill_glance");
    case BookPhonePill::keyPoints:
        return QStringLiteral("book_pill_keyPoints");
    case BookPhonePill::notes:
        return QStringLiteral("book_pill_notes");
    case BookPhonePill::source:
        return QStringLiteral("book_pill_source");
    case BookPhonePill::chat:
        return QStringLiteral("book_pill_chat");
    }
    return {};
}

TabTopTarget bookPillTabTop(BookPhonePill pill)
{
    switch (pill) {
    case BookPhonePill::glance:
        return TabTopTarget::glance;
    case BookPhonePill::keyPoints:
        return TabTopTarget::keyPoints;
    case BookPhonePill::notes:
        return TabTopTarget::notes;
    case BookPhonePill::source:
    case BookPhonePill::chat:
        return TabTopTarget::none;
    }
    return TabTopTarget::none;
}

// A chapter kept in visit.openChapter does not count while another tab or the chat is in front, so
// a tap that returns to the notes does not close it.
bool bookChapterOpen(const BookScreenState &state)
{
    return state.readTab == BookReadTab::notes && !state.onStudy && state.visit.openChapter.has_value();
}

// With the notes tab and the chat both chosen, hideOnStudy false gives true and hideOnStudy true
// gives false.
bool bookTocButtonShown(const BookScreenState &state, bool hideOnStudy)
{
    return state.readTab != BookReadTab::glance && !(hideOnStudy && state.onStudy);
}

void BookPillHandler::setView(BookViewNotifier *view)
{
    async::guard(bookPillHandlerTag, [&] {
        if (view == m_view)
            return;
        // The old view may live on, so its connections are cut here; otherwise its changes would
        // still raise this handler's signals.
        disconnect(m_viewChanged);
        disconnect(m_chaptersChanged);
        for (const QMetaObject::Connection &connection : m_listConnections)
            disconnect(connection);
        m_listConnections.clear();
        m_view = view;
        if (view) {
            const auto changed = async::guarded(bookPillHandlerTag, [this] {
                Q_EMIT stateChanged();
                Q_EMIT positionChanged();
            });
            m_viewChanged = connect(view, &BookViewNotifier::viewChanged, this, changed);
            m_chaptersChanged = connect(view, &BookViewNotifier::chaptersChanged, this, changed);
            // pillIndex depends on the lists as well as the state, so a row change also signals
            // the position. The models are filled first, so that a slot reading them finds the new
            // rows.
            const auto listed = async::guarded(bookPillHandlerTag, [this] {
                syncLists();
                Q_EMIT listsChanged();
                Q_EMIT positionChanged();
            });
            for (QAbstractItemModel *list : { static_cast<QAbstractItemModel *>(view->readTabs()),
                     static_cast<QAbstractItemModel *>(view->phonePills()) }) {
                m_listConnections.push_back(connect(list, &QAbstractItemModel::rowsInserted, this, listed));
                m_listConnections.push_back(connect(list, &QAbstractItemModel::rowsRemoved, this, listed));
                m_listConnections.push_back(connect(list, &QAbstractItemModel::modelReset, this, listed));
            }
        }
        // Runs for a null view too, so the models are handed empty lists and bindings read the
        // default state.
        syncLists();
        Q_EMIT stateChanged();
        Q_EMIT listsChanged();
        Q_EMIT positionChanged();
    });
}

void BookPillHandler::syncLists()
{
    m_readTabModel.setValues(readTabs());
    m_pillModel.setValues(pills());
}

BookScreenState BookPillHandler::state() const
{
    return m_view ? m_view->state() : BookScreenState {};
}

QList<int> BookPillHandler::readTabs() const
{
    return m_view ? m_view->readTabs()->values() : QList<int> {};
}

QList<int> BookPillHandler::pills() const
{
    return m_view ? m_view->phonePills()->values() : QList<int> {};
}

int BookPillHandler::pillAt(int index) const
{
    return async::guard(bookPillHandlerTag, [&] {
        const QList<int> all = pills();
        return index >= 0 && index < all.size() ? all[index] : -1;
    });
}

bool BookPillHandler::chapterOpen() const
{
    return bookChapterOpen(state());
}

bool BookPillHandler::tocOpen() const
{
    return state().tocOpen;
}

bool BookPillHandler::tocShown() const
{
    return bookTocButtonShown(state(), false);
}

bool BookPillHandler::phoneTocShown() const
{
    return bookTocButtonShown(state(), true);
}

bool BookPillHandler::retapNotesClosesChapter()
{
    // The answer tells the tap methods whether the tap is used up: true makes them return before
    // selectRead and the request for the list's top, false lets them go on.
    return async::guard(bookPillHandlerTag, [&] {
        if (!m_nav || !bookChapterOpen(state()))
            return false;
        m_nav->closeChapter(m_bookId);
        return true;
    });
}

void BookPillHandler::selectRead(BookReadTab tab)
{
    if (m_nav)
        m_nav->selectRead(m_bookId, tab);
}

void BookPillHandler::tapPill(int value)
{
    async::guard(bookPillHandlerTag, [&] {
        // The number is checked before the cast, which relies on glance being the lowest pill
        // value and chat the highest.
        if (!m_nav || value < int(BookPhonePill::glance) || value > int(BookPhonePill::chat))
            return;
        const auto pill = BookPhonePill(value);
        // Taken before the switch, as the calls below may change the state and make a first tap
        // look repeated.
        const bool retap = bookPhonePill(state()) == pill;
        switch (pill) {
        case BookPhonePill::chat:
            m_nav->selectStudy(m_bookId);
            break;
        case BookPhonePill::notes:
            if (retap && retapNotesClosesChapter())
                return;
            selectRead(BookReadTab::notes);
            break;
        case BookPhonePill::glance:
            selectRead(BookReadTab::glance);
            break;
        case BookPhonePill::keyPoints:
            selectRead(BookReadTab::keyPoints);
            break;
        case BookPhonePill::source:
            selectRead(BookReadTab::source);
            break;
        }
        // A repeated tap on the notes with no chapter open gets here with retap true and the notes
        // target; one on the chat passes none.
        if (m_tabTop)
            requestTabTopIfRetap(*m_tabTop, m_bookId, bookPillTabTop(pill), retap);
    });
}

void BookPillHandler::tapReadTab(int value)
{
    async::guard(bookPillHandlerTag, [&] {
        if (!m_nav || value < int(BookReadTab::glance) || value > int(BookReadTab::source))
            return;
        const auto tab = BookReadTab(value);
        // Only readTab is compared, so tapping the tab kept while the chat is chosen counts as a
        // retap. bookChapterOpen does check onStudy, so such a tap on the notes selects the tab
        // instead of closing its chapter.
        const bool retap = state().readTab == tab;
        if (retap && tab == BookReadTab::notes && retapNotesClosesChapter())
            return;
        selectRead(tab);
        if (m_tabTop)
            requestTabTopIfRetap(*m_tabTop, m_bookId, bookPillTabTop(pillOfTab(tab)), retap);
    });
}

void BookPillHandler::toggleToc()
{
    async::guard(bookPillHandlerTag, [&] {
        if (!m_nav)
            return;
        if (state().tocOpen)
            m_nav->closeToc(m_bookId);
        else
            m_nav->openToc(m_bookId);
    });
}

void BookPillHandler::closeChapter()
{
    async::guard(bookPillHandlerTag, [&] {
        if (m_nav)
            m_nav->closeChapter(m_bookId);
    });
}

// A number that is no pill, such as the -1 from pillAt, matches no case in bookPillLabel and gives
// an empty string.
QString BookPillHandler::label(int pill) const
{
    return async::guard(bookPillHandlerTag, [&] { return bookPillLabel(BookPhonePill(pill)); });
}

QString BookPillHandler::key(int pill) const
{
    return async::guard(bookPillHandlerTag, [&] { return bookPillKey(BookPhonePill(pill)); });
}

} // namespace tavoni
