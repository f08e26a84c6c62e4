/*
 * Holds the layout the user changes during the run: the side pane, the player dock and the home
 * screen's pane. Each notifier keeps its state in a member and signals after replacing it. The
 * first two also write to the preferences when they were given some, the side pane only through
 * `save`. The home pane is not stored; it listens to the sign-in state and starts over when the
 * user id changes.
 */
#include "app/providers/layout/pane_notifiers.h"

#include "app/navigation/auth_state_source.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/layout/layout_preference_keys.h"
#include "platform/async/guard.h"
#include "platform/prefs/preferences.h"
#include "platform/state/ref.h"

#include <cmath>

namespace tavoni {

namespace {
const QString paneNotifiersTag = QStringLiteral("[PaneLayout] ");
} // namespace

DetailPaneNotifier::DetailPaneNotifier(DetailPaneState initial, prefs::Preferences *preferences, QObject *parent)
    : QObject(parent)
    , m_state(initial)
    , m_preferences(preferences)
{
}

// Returns the width now in force, not `x`: 700 gives 560, and NaN or an infinity gives the width
// from before.
double DetailPaneNotifier::drag(double x)
{
    return async::guard(paneNotifiersTag, [&] {
        // The clamp would pass NaN through and the pane would be laid out at no width.
        if (std::isfinite(x))
            replace({ clampPaneWidth(x), m_state.userCollapsed });
        return m_state.widthPx;
    });
}

void DetailPaneNotifier::save()
{
    async::guard(paneNotifiersTag, [&] {
        if (!m_preferences)
            return;
        // A failed write leaves the run's pane as it is; the next change writes both again.
        m_preferences->setDouble(layout_keys::paneWidth, m_state.widthPx);
        m_preferences->setBool(layout_keys::paneCollapsed, m_state.userCollapsed);
    });
}

void DetailPaneNotifier::setUserCollapsed(bool collapsed)
{
    async::guard(paneNotifiersTag, [&] {
        // Listeners hear of the change before it is written. `save` stores the width too, so one
        // left by an unsaved drag is written along with the collapse.
        replace({ m_state.widthPx, collapsed });
        save();
    });
}

void DetailPaneNotifier::reset()
{
    async::guard(paneNotifiersTag, [&] {
        // A freshly made state supplies the default width of 360; the collapse is kept.
        replace({ DetailPaneState().widthPx, m_state.userCollapsed });
        save();
    });
}

void DetailPaneNotifier::replace(DetailPaneState state)
{
    // At a width of 560, a drag to 600 clamps to 560 again and stops here without a signal.
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

PlayerDockNotifier::PlayerDockNotifier(PlayerDock initial, prefs::Preferences *preferences, QObject *parent)
    : QObject(parent)
    , m_dock(initial)
    , m_preferences(preferences)
{
}

void PlayerDockNotifier::set(PlayerDock dock)
{
    if (dock != m_dock) {
        m_dock = dock;
        Q_EMIT dockChanged();
    }
    // Outside the check above, so choosing the same dock again still writes it, which gives an
    // earlier failed write another try.
    if (m_preferences)
        m_preferences->setString(layout_keys::playerDock, playerDockName(dock));
}

QString dashboardPaneTitle(DashboardPane pane)
{
    switch (pane) {
    case DashboardPane::lectures:
        break;
    case DashboardPane::allChats:
        return QStringLiteral("전체 채팅");
    case DashboardPane::unifiedChat:
        return QStringLiteral("통합 채팅");
    case DashboardPane::trash:
        return QStringLiteral("휴지통");
    }
    return QString();
}

DashboardPaneNotifier::DashboardPaneNotifier(AuthStateSource &auth, QObject *parent)
    : QObject(parent)
    , m_auth(&auth)
    , m_userId(auth.current().userId)
{
    connect(&auth, &AuthStateSource::changed, this,
        async::guarded(paneNotifiersTag, this, &DashboardPaneNotifier::followUser));
}

void DashboardPaneNotifier::open(DashboardPane pane, std::optional<QString> unifiedFolderId)
{
    // An opened chat counts as a difference, so choosing all chats while one is open there goes
    // back to the list.
    if (pane == m_state.pane && !m_state.openedChatId && unifiedFolderId == m_state.unifiedFolderId)
        return;
    replace(pane, std::move(unifiedFolderId), std::nullopt);
}

void DashboardPaneNotifier::openUnifiedFromList(const QString &chatId)
{
    // Nothing is compared here, so opening the same chat again still raises the nonce.
    replace(DashboardPane::allChats, std::nullopt, chatId);
}

void DashboardPaneNotifier::closeOpenedChat()
{
    async::guard(paneNotifiersTag, [&] {
        // Without this check a call with no chat open would raise the nonce and have the pane
        // built anew for nothing.
        if (m_state.openedChatId)
            replace(DashboardPane::allChats, std::nullopt, std::nullopt);
    });
}

void DashboardPaneNotifier::replace(DashboardPane pane, std::optional<QString> folderId, std::optional<QString> chatId)
{
    // The new state is built from the old nonce before it is assigned, so 4 becomes 5.
    m_state = { pane, std::move(folderId), m_state.nonce + 1, std::move(chatId) };
    Q_EMIT stateChanged();
}

void DashboardPaneNotifier::followUser()
{
    // The source can report a change that keeps the same user; comparing the ids leaves the open
    // pane alone then.
    if (!m_auth || m_auth->current().userId == m_userId)
        return;
    // Kept before the signal, so a further report for the same user stops at the check above.
    m_userId = m_auth->current().userId;
    m_state = DashboardPaneState();
    Q_EMIT stateChanged();
}

const state::Provider<DetailPaneNotifier> detailPaneProvider { QStringLiteral("detailPane"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) { return new DetailPaneNotifier(ref.watch(detailPaneInitialProvider)->state(), nullptr); } };

const state::Provider<PlayerDockNotifier> playerDockProvider { QStringLiteral("playerDock"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) { return new PlayerDockNotifier(ref.watch(playerDockInitialProvider)->dock(), nullptr); } };

const state::Provider<DashboardPaneNotifier> dashboardPaneProvider { QStringLiteral("dashboardPane"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) { return new DashboardPaneNotifier(*ref.watch(authProvider)); } };

} // namespace tavoni
