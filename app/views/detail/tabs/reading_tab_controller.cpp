/*
 * Holds what the reading tabs share: the lecture id, the tab item, an optional list helper and the
 * connections. Properties may be set before componentComplete() finds the run; from then on a new
 * lecture id also makes the subclass listen afresh. Subclasses fill in the steps through attach(),
 * listenLecture(), connectAll(), lectureReplaced() and tabReplaced().
 */
#include "app/views/detail/tabs/reading_tab_controller.h"

#include "app/views/detail/tabs/reading_tab_list.h"
#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString readingTabControllerTag = QStringLiteral("[ReadingTabController] ");

} // namespace

ReadingTabController::ReadingTabController(ListUse use, QObject *parent)
    : QObject(parent)
    , m_list(use == ListUse::own ? new ReadingTabList(this) : nullptr)
{
    if (m_list)
        connect(m_list, &ReadingTabList::listChanged, this, &ReadingTabController::listChanged);
}

ReadingTabController::~ReadingTabController()
{
    dropConnections();
}

void ReadingTabController::setLectureId(const QString &lectureId)
{
    async::guard(readingTabControllerTag, [&] {
        if (lectureId == m_lectureId)
            return;
        m_lectureId = lectureId;
        // The subclass handles the replacement first, then listens for the new lecture, and only
        // then do QML bindings hear of the id. Before a run is found the listening is skipped.
        lectureReplaced();
        if (m_run)
            listenLecture();
        Q_EMIT lectureIdChanged();
    });
}

void ReadingTabController::setYoutube(bool youtube)
{
    if (youtube == m_youtube)
        return;
    m_youtube = youtube;
    Q_EMIT youtubeChanged();
}

void ReadingTabController::setTab(QQuickItem *tab)
{
    async::guard(readingTabControllerTag, [&] {
        if (tab == m_tab)
            return;
        m_tab = tab;
        tabReplaced();
        Q_EMIT tabChanged();
    });
}

QQuickItem *ReadingTabController::list() const
{
    return m_list ? m_list->list() : nullptr;
}

void ReadingTabController::setList(QQuickItem *list)
{
    async::guard(readingTabControllerTag, [&] {
        if (m_list)
            m_list->setList(list);
    });
}

ScrollAnchorRegistry *ReadingTabController::anchorRegistry() const
{
    return m_list ? m_list->registry() : nullptr;
}

void ReadingTabController::componentComplete()
{
    async::guard(readingTabControllerTag, [&] {
        state::Container *run = state::containerServing(this);
        if (!run)
            return;
        m_run = run;
        // The list gets the run before the subclass does, so attach() can already rely on an
        // attached list. The tab passed on is the one set by now, which may be null.
        if (m_list)
            m_list->attach(*run, m_tab);
        attach(*run);
    });
}

std::function<void()> ReadingTabController::reconnecting()
{
    // The weak pointer lets the returned function outlive the controller; called after that, it
    // does nothing.
    return [self = QPointer<ReadingTabController>(this)] {
        if (self)
            self->connectAll();
    };
}

void ReadingTabController::dropConnections()
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    // Emptied so that handles already disconnected are not gone through again at the next drop.
    m_connections.clear();
}

} // namespace tavoni
