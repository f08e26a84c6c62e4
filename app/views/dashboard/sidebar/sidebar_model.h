#pragma once

#include "app/providers/layout/pane_notifiers.h"
#include "app/services/library/folder.h"
#include "platform/async/guard.h"
#include "platform/state/subscription.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <optional>

Q_MOC_INCLUDE("platform/router/router.h")

namespace tavoni {

namespace router {
class Router;
}
namespace state {
class Container;
}

class AllChatsSummary;
class DashboardPaneNotifier;
class FolderListNotifier;
class LectureCountNotifier;
class SidebarViewNotifier;

/// The chat count of the sidebar: the number of chats once the list's first page came and holds any, with "+"
/// while the server has more pages; empty (no badge) otherwise.
QString chatCountLabel(const AllChatsSummary &chats);

/// One entry of the sidebar's list.
struct SidebarRow
{
    enum class Kind { allLectures, allChats, unifiedChat, trash, folder };

    Kind kind = Kind::allLectures;
    QString label;
    /// The icon's role name in `AppIcons`: "library", "chats", "unifiedChat", "trash", "defaultFolder" or "folder".
    QString icon;
    /// Empty for no badge.
    QString badge;
    bool selected = false;
    bool isDefault = false;
    /// Empty for every entry but a folder.
    QString folderId;

    friend bool operator==(const SidebarRow &, const SidebarRow &) = default;
};

/// What the sidebar's entries are made of.
struct SidebarInputs
{
    /// Empty while the list loads or after it failed.
    QList<Folder> folders;
    /// "all", "recent", "trash" or a folder id.
    QString view;
    /// The pane shown; a sidebar that pushes screens instead counts as always showing the lecture list.
    DashboardPane pane = DashboardPane::lectures;
    int allLectureCount = 0;
    std::function<int(const Folder &folder)> folderLectureCount;
    QString chatCount;
};

/// The entries in order: all lectures, all chats, the unified chat, the trash, then one per folder.
QList<SidebarRow> sidebarRows(const SidebarInputs &inputs);

/// The dashboard sidebar's entries and taps. It follows the folder list, the sidebar view, the dashboard pane (with
/// `usePanes`), the lecture counts and the chat count of the container serving its engine. Taps switch the pane
/// or the list view, or push a screen on `router`; each that navigates away asks for the drawer to close.
class SidebarModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// Switch the dashboard pane rather than pushing screens (the wide layout).
    Q_PROPERTY(bool usePanes READ usePanes WRITE setUsePanes NOTIFY usePanesChanged)
    /// Where the screens are pushed; nothing is pushed while it is null.
    Q_PROPERTY(tavoni::router::Router *router READ router WRITE setRouter NOTIFY routerChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        LabelRole,
        IconRole,
        BadgeRole,
        SelectedRole,
        IsDefaultRole,
        FolderIdRole,
        IsFolderRole,
    };

    explicit SidebarModel(QObject *parent = nullptr);
    ~SidebarModel() override;

    /// Follows the providers of `container` from now on; one made by QML does so once complete.
    void attach(state::Container &container);

    bool usePanes() const { return m_usePanes; }
    void setUsePanes(bool usePanes);
    router::Router *router() const;
    void setRouter(router::Router *router);
    const QList<SidebarRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override { }
    void componentComplete() override;

    /// A tap on the entry at `row`: what it does follows its kind.
    Q_INVOKABLE void tap(int row);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void openAllChats();
    /// The unified chat of the folder the list shows; of every lecture for "all", "recent" and "trash".
    Q_INVOKABLE void openUnifiedChat();
    Q_INVOKABLE void openTrash();
    Q_INVOKABLE void selectFolder(const QString &folderId);
    Q_INVOKABLE void openSettings();
    /// Offers a folder's actions; the default folder has none.
    Q_INVOKABLE void longPressFolder(const QString &folderId);
    /// Reads the folder list from the server again (the retry of its read-failure banner).
    Q_INVOKABLE void refreshFolders();
    /// The plus beside the folder heading.
    Q_INVOKABLE void createFolder()
    {
        async::guard(QStringLiteral("[DashboardSidebar] "), [&] { Q_EMIT createFolderRequested(); });
    }

Q_SIGNALS:
    void usePanesChanged();
    void routerChanged();
    /// After a navigation: the narrow layout closes its drawer.
    void closeRequested();
    void folderActionsRequested(const QString &folderId);
    void createFolderRequested();

private:
    void listenAll();
    void followCounts();
    void update();
    void push(const QString &location);
    DashboardPane shownPane() const;

    QPointer<state::Container> m_container;
    QPointer<router::Router> m_router;
    bool m_usePanes = false;
    state::Listener<FolderListNotifier> m_folders;
    state::Listener<SidebarViewNotifier> m_view;
    state::Listener<DashboardPaneNotifier> m_pane;
    state::Listener<LectureCountNotifier> m_allCount;
    state::Listener<AllChatsSummary> m_chats;
    std::map<QString, state::Listener<LectureCountNotifier>> m_folderCounts;
    QList<QMetaObject::Connection> m_connections;
    QList<SidebarRow> m_rows;
};

} // namespace tavoni
