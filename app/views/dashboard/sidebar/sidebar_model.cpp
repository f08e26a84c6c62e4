/*
 * Feeds the sidebar's list: folders, lecture counts, the chosen view and the open pane are read
 * from the container's providers, turned into rows and compared with the rows shown before.
 * Listeners follow the provider instances, while signal connections report changes inside the
 * current instances. A changed folder list passes through followCounts(), which first adjusts the
 * listeners of the folder counts; other changes go straight to update(). Taps set the view or the
 * pane, or open a page, and do not touch the rows themselves. Nothing is listened to before
 * componentComplete() has found a container.
 */
#include "app/views/dashboard/sidebar/sidebar_model.h"

#include "app/providers/filtered_lectures_provider.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/lecture_list_filter.h"
#include "app/providers/lecture_list_view.h"
#include "app/services/chat/all_chats_summary.h"
#include "app/services/library/folder_repository.h"
#include "app/views/chat/unified_chat_route.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QSet>

namespace tavoni {

namespace {

const QString sidebarModelTag = QStringLiteral("[DashboardSidebar] ");

QString kindName(SidebarRow::Kind kind)
{
    switch (kind) {
    case SidebarRow::Kind::allLectures:
        return QStringLiteral("allLectures");
    case SidebarRow::Kind::allChats:
        return QStringLiteral("allChats");
    case SidebarRow::Kind::unifiedChat:
        return QStringLiteral("unifiedChat");
    case SidebarRow::Kind::trash:
        return QStringLiteral("trash");
    case SidebarRow::Kind::folder:
        return QStringLiteral("folder");
    }
    return QString();
}

// Zero gives an empty badge, not "0".
QString countBadge(int count)
{
    return count > 0 ? QString::number(count) : QString();
}

} // namespace

// 12 loaded chats with more to come read "12+". Before loading, or without a chat, the label is
// empty.
QString chatCountLabel(const AllChatsSummary &chats)
{
    if (!chats.loaded() || chats.itemCount() <= 0)
        return QString();
    return QString::number(chats.itemCount()) + (chats.hasMore() ? QStringLiteral("+") : QString());
}

QList<SidebarRow> sidebarRows(const SidebarInputs &inputs)
{
    // Lecture and folder rows can be selected only while the lecture pane is shown, so an open
    // trash or chat pane does not share the highlight with the view chosen before.
    const bool listShown = inputs.pane == DashboardPane::lectures;
    QList<SidebarRow> rows {
        { SidebarRow::Kind::allLectures, QStringLiteral("전체 목록"), QStringLiteral("library"),
            countBadge(inputs.allLectureCount), listShown && inputs.view == QLatin1String("all") },
        { SidebarRow::Kind::allChats, QStringLiteral("전체 채팅"), QStringLiteral("chats"), inputs.chatCount,
            inputs.pane == DashboardPane::allChats },
        { SidebarRow::Kind::unifiedChat, QStringLiteral("통합 채팅"), QStringLiteral("unifiedChat"), QString(),
            inputs.pane == DashboardPane::unifiedChat },
        { SidebarRow::Kind::trash, QStringLiteral("휴지통"), QStringLiteral("trash"), QString(),
            inputs.pane == DashboardPane::trash },
    };
    for (const Folder &folder : inputs.folders) {
        // The callback may be unset; a folder then counts as empty and has no badge.
        const int count = inputs.folderLectureCount ? inputs.folderLectureCount(folder) : 0;
        rows.append({ SidebarRow::Kind::folder, folder.name,
            folder.isDefault ? QStringLiteral("defaultFolder") : QStringLiteral("folder"), countBadge(count),
            listShown && inputs.view == folder.id, folder.isDefault, folder.id });
    }
    return rows;
}

// Built from default inputs, so the four fixed rows are there before a container is attached.
SidebarModel::SidebarModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_rows(sidebarRows({}))
{
}

// Cut here, while the members still exist. The base class would drop the connections only after
// they are destroyed, and a signal in between could run update() on them.
SidebarModel::~SidebarModel()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
}

void SidebarModel::componentComplete()
{
    async::guard(sidebarModelTag, [this] {
        // A model that already has its container stays with it, so a repeated call does not listen
        // twice.
        if (m_container)
            return;
        if (state::Container *container = state::containerServing(this))
            attach(*container);
    });
}

void SidebarModel::attach(state::Container &container)
{
    m_container = &container;
    // An invalidated provider (the folder list at sign-in, the counts with the lecture list) comes back as a new
    // instance: the listeners follow it, the signal connections are made again.
    const auto again = [self = QPointer<SidebarModel>(this)] {
        // The callback may be called after the model is gone, so it holds a guarded pointer
        // instead of a bare one.
        if (self)
            self->listenAll();
    };
    m_folders = container.listen(folderListProvider, again);
    m_view = container.listen(sidebarViewProvider, again);
    m_pane = container.listen(dashboardPaneProvider, again);
    m_allCount = container.listen(allLectureCountProvider, again);
    m_chats = container.listen(allChatsSummaryProvider, again);
    // Comes last: it reads m_folders and ends in listenAll(), which needs the other listeners in
    // place.
    followCounts();
}

// Brings the count listeners in line with the folder list and keeps those of folders that stay.
// Going from folders A and B to B and C drops A, leaves B alone and starts listening for C.
void SidebarModel::followCounts()
{
    if (!m_container)
        return;
    QSet<QString> keys;
    QList<Folder> shown;
    if (FolderListNotifier *folders = m_folders.get())
        shown = folders->folders();
    for (const Folder &folder : std::as_const(shown))
        keys.insert(folder.id);
    std::erase_if(m_folderCounts, [&keys](const auto &entry) { return !keys.contains(entry.first); });
    const auto again = [self = QPointer<SidebarModel>(this)] {
        if (self)
            self->listenAll();
    };
    for (const Folder &folder : std::as_const(shown)) {
        if (m_folderCounts.contains(folder.id))
            continue;
        m_folderCounts.emplace(folder.id, m_container->listen(folderLectureCountProvider, folder.id, again));
    }
    listenAll();
}

void SidebarModel::listenAll()
{
    // This runs again whenever a provider is replaced or the folders change. Without cutting the
    // old connections, one signal would run update() several times.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    const auto update = async::guarded(sidebarModelTag, this, &SidebarModel::update);
    // The folder list alone leads to followCounts(), because a new folder needs its count listener
    // before its row is built. followCounts() returns here and so still reaches update().
    if (FolderListNotifier *folders = m_folders.get()) {
        m_connections.append(connect(folders, &FolderListNotifier::stateChanged, this,
            async::guarded(sidebarModelTag, this, &SidebarModel::followCounts)));
    }
    if (SidebarViewNotifier *view = m_view.get())
        m_connections.append(connect(view, &SidebarViewNotifier::viewChanged, this, update));
    if (DashboardPaneNotifier *pane = m_pane.get())
        m_connections.append(connect(pane, &DashboardPaneNotifier::stateChanged, this, update));
    if (LectureCountNotifier *count = m_allCount.get())
        m_connections.append(connect(count, &LectureCountNotifier::countChanged, this, update));
    if (AllChatsSummary *chats = m_chats.get())
        m_connections.append(connect(chats, &AllChatsSummary::changed, this, update));
    for (const auto &[id, listener] : m_folderCounts) {
        if (LectureCountNotifier *count = listener.get())
            m_connections.append(connect(count, &LectureCountNotifier::countChanged, this, update));
    }
    // New instances may already hold other values without sending a signal, so everything is read
    // once after connecting.
    this->update();
}

// Without panes the chats and the trash open as pages, so the lecture list counts as shown
// whatever the notifier holds.
DashboardPane SidebarModel::shownPane() const
{
    DashboardPaneNotifier *pane = m_pane.get();
    return m_usePanes && pane ? pane->state().pane : DashboardPane::lectures;
}

void SidebarModel::update()
{
    SidebarInputs inputs;
    // A folder list without a value yet adds no folders, which leaves the four fixed rows.
    if (FolderListNotifier *folders = m_folders.get(); folders && folders->hasValue())
        inputs.folders = folders->folders();
    if (SidebarViewNotifier *view = m_view.get())
        inputs.view = view->view();
    inputs.pane = shownPane();
    if (LectureCountNotifier *count = m_allCount.get())
        inputs.allLectureCount = count->count();
    // Captures this and the listeners behind it; `inputs` is used only within this call, so the
    // callback does not outlive the model.
    inputs.folderLectureCount = [this](const Folder &folder) {
        const auto found = m_folderCounts.find(folder.id);
        LectureCountNotifier *count = found == m_folderCounts.end() ? nullptr : found->second.get();
        return count ? count->count() : 0;
    };
    if (AllChatsSummary *chats = m_chats.get())
        inputs.chatCount = chatCountLabel(*chats);

    QList<SidebarRow> rows = sidebarRows(inputs);
    // Kind and folder id together are a row's identity. The same identities in the same order mean
    // that only contents changed; a folder added, removed or moved takes the reset below.
    const bool sameEntries = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
            [](const SidebarRow &a, const SidebarRow &b) { return a.kind == b.kind && a.folderId == b.folderId; });
    if (!sameEntries) {
        beginResetModel();
        // The rows may change only between the begin and end calls, as attached views rely on both
        // to drop what they knew.
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        // Only rows that differ are announced. Moving the selection from one folder to another,
        // with all else equal, sends dataChanged for just those two rows.
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        Q_EMIT dataChanged(index(i), index(i));
    }
}

void SidebarModel::setUsePanes(bool usePanes)
{
    async::guard(sidebarModelTag, [&] {
        if (usePanes == m_usePanes)
            return;
        m_usePanes = usePanes;
        Q_EMIT usePanesChanged();
        // The mode decides which pane counts as shown, so the selected row may change with it.
        update();
    });
}

router::Router *SidebarModel::router() const
{
    return m_router;
}

void SidebarModel::setRouter(router::Router *router)
{
    if (router == m_router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const SidebarRow &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return kindName(row.kind);
    case LabelRole:
        return row.label;
    case IconRole:
        return row.icon;
    case BadgeRole:
        return row.badge;
    case SelectedRole:
        return row.selected;
    case IsDefaultRole:
        return row.isDefault;
    case FolderIdRole:
        return row.folderId;
    case IsFolderRole:
        return row.kind == SidebarRow::Kind::folder;
    default:
        return QVariant();
    }
}

// QML delegates reach the values by these names, so renaming one breaks them without an error when
// this code is compiled.
QHash<int, QByteArray> SidebarModel::roleNames() const
{
    return {
        { KindRole, "kind" },
        { LabelRole, "label" },
        { IconRole, "icon" },
        { BadgeRole, "badge" },
        { SelectedRole, "selected" },
        { IsDefaultRole, "isDefault" },
        { FolderIdRole, "folderId" },
        { IsFolderRole, "isFolder" },
    };
}

void SidebarModel::push(const QString &location)
{
    async::guard(sidebarModelTag, [&] {
        if (m_router)
            m_router->pushPage(location);
    });
}

void SidebarModel::tap(int row)
{
    async::guard(sidebarModelTag, [&] {
        // The list may have been reset since the tapped row was drawn, so a number outside the
        // current rows is ignored.
        if (row < 0 || row >= m_rows.size())
            return;
        switch (m_rows.at(row).kind) {
        case SidebarRow::Kind::allLectures:
            selectAll();
            return;
        case SidebarRow::Kind::allChats:
            openAllChats();
            return;
        case SidebarRow::Kind::unifiedChat:
            openUnifiedChat();
            return;
        case SidebarRow::Kind::trash:
            openTrash();
            return;
        case SidebarRow::Kind::folder:
            selectFolder(m_rows.at(row).folderId);
            return;
        }
    });
}

void SidebarModel::selectAll()
{
    async::guard(sidebarModelTag, [&] {
        // Each notifier may be missing on its own; the sidebar is still asked to close.
        if (SidebarViewNotifier *view = m_view.get())
            view->set(QStringLiteral("all"));
        if (DashboardPaneNotifier *pane = m_pane.get())
            pane->showLectures();
        Q_EMIT closeRequested();
    });
}

void SidebarModel::openAllChats()
{
    async::guard(sidebarModelTag, [&] {
        // With panes the content switches in place and the sidebar is not asked to close. Without
        // them it is asked to close first and then the page is pushed.
        if (m_usePanes) {
            if (DashboardPaneNotifier *pane = m_pane.get())
                pane->open(DashboardPane::allChats);
            return;
        }
        Q_EMIT closeRequested();
        push(QStringLiteral("/chats"));
    });
}

void SidebarModel::openUnifiedChat()
{
    async::guard(sidebarModelTag, [&] {
        if (!m_container)
            return;
        // The close request goes along as a callback, so the called function settles whether and
        // when it is sent.
        openUnifiedChatFromMenu(*m_container, m_router, m_usePanes, [this] { Q_EMIT closeRequested(); });
    });
}

void SidebarModel::openTrash()
{
    async::guard(sidebarModelTag, [&] {
        if (m_usePanes) {
            if (DashboardPaneNotifier *pane = m_pane.get())
                pane->open(DashboardPane::trash);
            return;
        }
        Q_EMIT closeRequested();
        push(QStringLiteral("/trash"));
    });
}

void SidebarModel::selectFolder(const QString &folderId)
{
    async::guard(sidebarModelTag, [&] {
        // Whether the folder is the default one is taken from its row, not from the caller. An id
        // without a row counts as an ordinary folder.
        const auto row = std::find_if(m_rows.cbegin(), m_rows.cend(),
            [&](const SidebarRow &r) { return r.kind == SidebarRow::Kind::folder && r.folderId == folderId; });
        // The row is read before showFolder() starts. The change it makes can come back through
        // update() and replace m_rows, so the iterator must not be used after this call.
        if (SidebarViewNotifier *view = m_view.get())
            view->showFolder(folderId, row != m_rows.cend() && row->isDefault);
        if (DashboardPaneNotifier *pane = m_pane.get())
            pane->showLectures();
        Q_EMIT closeRequested();
    });
}

void SidebarModel::openSettings()
{
    async::guard(sidebarModelTag, [&] {
        Q_EMIT closeRequested();
        push(QStringLiteral("/settings"));
    });
}

void SidebarModel::refreshFolders()
{
    async::guard(sidebarModelTag, [this] {
        if (!m_container)
            return;
        // Started without waiting for it, so this method returns before the folders have been
        // fetched.
        if (FolderRepository *folders = m_container->read(folderRepositoryProvider)->get())
            async::spawn(folders->forceRefresh(), sidebarModelTag);
    });
}

void SidebarModel::longPressFolder(const QString &folderId)
{
    async::guard(sidebarModelTag, [&] {
        for (const SidebarRow &row : std::as_const(m_rows)) {
            if (row.kind == SidebarRow::Kind::folder && row.folderId == folderId) {
                // The default folder offers no actions.
                if (!row.isDefault)
                    Q_EMIT folderActionsRequested(folderId);
                // Leaving right after the signal also keeps the loop from walking on through
                // m_rows if a receiver caused them to change.
                return;
            }
        }
    });
}

} // namespace tavoni
