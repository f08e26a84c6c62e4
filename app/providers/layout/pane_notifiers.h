#pragma once

#include "app/providers/layout/layout_state.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class AuthStateSource;

/// The detail screen's side pane for the run, starting from what was loaded at start-up. Without preferences
/// nothing is stored.
class DetailPaneNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    /// Logical pixels.
    Q_PROPERTY(double widthPx READ widthPx NOTIFY stateChanged)
    Q_PROPERTY(bool userCollapsed READ userCollapsed NOTIFY stateChanged)

public:
    DetailPaneNotifier(DetailPaneState initial, prefs::Preferences *preferences, QObject *parent = nullptr);

    const DetailPaneState &state() const { return m_state; }
    double widthPx() const { return m_state.widthPx; }
    bool userCollapsed() const { return m_state.userCollapsed; }

    /// Follows the resize handle on every pointer move, so it stores nothing; a width held at a bound notifies
    /// nobody.
    Q_INVOKABLE double drag(double x);
    /// Stores the pane as it is, when a drag ends. A failed write is not shown: the pane stays as it is for the run.
    Q_INVOKABLE void save();
    Q_INVOKABLE void setUserCollapsed(bool collapsed);
    /// Back to the default width (a double tap on the handle).
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void stateChanged();

private:
    void replace(DetailPaneState state);

    DetailPaneState m_state;
    prefs::Preferences *m_preferences;
};

/// Where the player pill rests for the run; a dock that cannot be stored still holds for the run.
class PlayerDockNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    /// "left", "center" or "right".
    Q_PROPERTY(QString dock READ dockName NOTIFY dockChanged)

public:
    PlayerDockNotifier(PlayerDock initial, prefs::Preferences *preferences, QObject *parent = nullptr);

    PlayerDock dock() const { return m_dock; }
    QString dockName() const { return playerDockName(m_dock); }
    void set(PlayerDock dock);

Q_SIGNALS:
    void dockChanged();

private:
    PlayerDock m_dock;
    prefs::Preferences *m_preferences;
};

namespace dashboard_pane {
Q_NAMESPACE
QML_NAMED_ELEMENT(DashboardPane)
/// The panes the wide home screen shows beside its sidebar.
enum class DashboardPane {
    lectures,
    allChats,
    unifiedChat,
    trash,
    // QML reads only keys that start upper-case.
    Lectures = lectures,
    AllChats = allChats,
    UnifiedChat = unifiedChat,
    Trash = trash
};
Q_ENUM_NS(DashboardPane)
} // namespace dashboard_pane

using dashboard_pane::DashboardPane;

/// The pane header's title; the lecture list has its own header and none.
QString dashboardPaneTitle(DashboardPane pane);

/// Which pane the home screen shows. `nonce` moves on every effective change, and the screen builds the pane anew
/// for each.
struct DashboardPaneState
{
    DashboardPane pane = DashboardPane::lectures;
    /// Scopes the unified chat; none means every lecture.
    std::optional<QString> unifiedFolderId;
    int nonce = 0;
    /// A unified chat opened from the all-chats pane, shown there instead of the list.
    std::optional<QString> openedChatId;
};

/// The home screen's pane; back to the lecture list whenever the signed-in user changes.
class DashboardPaneNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(int pane READ paneIndex NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(int nonce READ nonce NOTIFY stateChanged)
    Q_PROPERTY(QString unifiedFolderId READ unifiedFolderId NOTIFY stateChanged)
    Q_PROPERTY(QString openedChatId READ openedChatId NOTIFY stateChanged)

public:
    explicit DashboardPaneNotifier(AuthStateSource &auth, QObject *parent = nullptr);

    const DashboardPaneState &state() const { return m_state; }
    int paneIndex() const { return int(m_state.pane); }
    /// The pane's title; a unified chat opened from the all-chats list is titled as the unified chat.
    QString title() const
    {
        return m_state.openedChatId ? dashboardPaneTitle(DashboardPane::unifiedChat) : dashboardPaneTitle(m_state.pane);
    }
    int nonce() const { return m_state.nonce; }
    QString unifiedFolderId() const { return m_state.unifiedFolderId.value_or(QString()); }
    QString openedChatId() const { return m_state.openedChatId.value_or(QString()); }

    /// Shows `pane`. A second tap on the pane shown keeps it as it is; another folder's unified chat is a change,
    /// or the chat would stay scoped to a folder the user left (or deleted).
    void open(DashboardPane pane, std::optional<QString> unifiedFolderId = std::nullopt);
    void showLectures() { open(DashboardPane::lectures); }
    /// Opens a unified chat inside the all-chats pane.
    void openUnifiedFromList(const QString &chatId);
    /// Back from an opened chat to the all-chats list; nothing when no chat is open.
    Q_INVOKABLE void closeOpenedChat();

Q_SIGNALS:
    void stateChanged();

private:
    void followUser();
    void replace(DashboardPane pane, std::optional<QString> folderId, std::optional<QString> chatId);

    QPointer<AuthStateSource> m_auth;
    std::optional<QString> m_userId;
    DashboardPaneState m_state;
};

/// Kept for the run; the start-up's container stores its changes (see `withLoadedLayout`).
extern const state::Provider<DetailPaneNotifier> detailPaneProvider;
/// Kept for the run; the start-up's container stores its changes (see `withLoadedLayout`).
extern const state::Provider<PlayerDockNotifier> playerDockProvider;
/// Kept for the run; follows the sign-in state of `authProvider`.
extern const state::Provider<DashboardPaneNotifier> dashboardPaneProvider;

} // namespace tavoni
