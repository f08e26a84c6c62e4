/*
 * Checks three notifiers that hold layout state: the detail pane's width and collapse, the player
 * dock, and the pane shown on the dashboard. The first two write to a preference store and are
 * driven directly over an in-memory one, then through a container whose starting values come from
 * that store. The dashboard notifier has no store here; it is driven by a table of steps and by
 * changes of the signed-in user. Signal spies count notifications throughout, so a call that
 * should change nothing is checked as closely as one that should.
 */
#include "app/navigation/auth_state_source.h"
#include "app/providers/layout/pane_notifiers.h"
#include "platform/state/container.h"
#include "tests/doubles/memory_preferences.h"

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <limits>

namespace tavoni {
namespace {

using prefs::PrefValue;

// The keys are spelled out here instead of being taken from the notifiers, so a changed key fails
// these tests.
const QString widthKey = QStringLiteral("detail_pane_width_px");
const QString collapsedKey = QStringLiteral("detail_pane_user_collapsed");

TEST(DetailPaneNotifierTest, ADragOnlyClampsAndNotifiesOnAChangedWidthAndStoresNothingUntilItEnds)
{
    prefs::MemoryPreferences preferences;
    DetailPaneNotifier pane({ 400, false }, &preferences);
    QSignalSpy notified(&pane, &DetailPaneNotifier::stateChanged);

    struct Drag
    {
        double x;
        double width;
        int notifications;
    };
    // The rows share one pane that starts at 400, so their order matters: the second 420 is silent
    // because the first already set it, and 250 is silent because 100 had already brought the
    // width to 300. The bounds show in 700 becoming 560 and 100 becoming 300.
    const Drag drags[] = {
        { 420, 420, 1 },
        { 420, 420, 0 },
        { 700, 560, 1 },
        { 900, 560, 0 }, // held at the bound
        { 100, 300, 1 },
        { 250, 300, 0 },
        // A pointer that reports no usable position moves nothing.
        { std::numeric_limits<double>::quiet_NaN(), 300, 0 },
        { std::numeric_limits<double>::infinity(), 300, 0 },
        { -std::numeric_limits<double>::infinity(), 300, 0 },
    };
    for (const Drag &drag : drags) {
        SCOPED_TRACE(drag.x);
        notified.clear();
        // What comes back is the width now in effect, not the one asked for, which is how a
        // refused NaN can still answer 300.
        EXPECT_DOUBLE_EQ(pane.drag(drag.x), drag.width);
        EXPECT_EQ(notified.count(), drag.notifications);
    }
    EXPECT_TRUE(preferences.keys().isEmpty()) << "a drag stores nothing";

    // Saving writes the last clamped width and the collapse flag together, though the flag never
    // changed here.
    pane.save();
    EXPECT_EQ(preferences.getDouble(widthKey), 300.0);
    EXPECT_EQ(preferences.getBool(collapsedKey), false);
}

TEST(DetailPaneNotifierTest, CollapseAndResetAreStoredAtOnceAndHoldForTheRunWhenTheStoreFails)
{
    struct Case
    {
        const char *what;
        std::function<void(DetailPaneNotifier &)> act;
        DetailPaneState expected;
    };
    // Both cases start at 480 and open. Collapsing keeps the 480, so the width is there to return
    // to, while a reset goes to 360 and open whatever was set before.
    const Case cases[] = {
        { "collapse", [](DetailPaneNotifier &pane) { pane.setUserCollapsed(true); }, { 480, true } },
        { "reset", [](DetailPaneNotifier &pane) { pane.reset(); }, { 360, false } },
    };
    for (const Case &c : cases) {
        for (const bool fails : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (fails ? ", store fails" : ""));
            prefs::MemoryPreferences preferences;
            preferences.setWritesFail(fails);
            DetailPaneNotifier pane({ 480, false }, &preferences);
            c.act(pane);
            EXPECT_EQ(pane.state(), c.expected);
            // Both values are expected after either action, without a call to save. They are
            // expected with failing writes too, so these reads rely on the double answering with
            // the new value even then.
            EXPECT_EQ(preferences.getDouble(widthKey), c.expected.widthPx);
            EXPECT_EQ(preferences.getBool(collapsedKey), c.expected.userCollapsed);
        }
    }
}

TEST(PlayerDockNotifierTest, ADockIsStoredByNameAndAnEqualOneNotifiesNobody)
{
    prefs::MemoryPreferences preferences;
    PlayerDockNotifier dock(PlayerDock::center, &preferences);
    QSignalSpy notified(&dock, &PlayerDockNotifier::dockChanged);

    // The dock was built as center, so the new value is compared with the current one before
    // anything is emitted.
    dock.set(PlayerDock::center);
    EXPECT_EQ(notified.count(), 0);
    dock.set(PlayerDock::left);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(preferences.getString(QStringLiteral("player_dock")), QStringLiteral("left"));

    preferences.setWritesFail(true);
    dock.set(PlayerDock::right);
    EXPECT_EQ(dock.dock(), PlayerDock::right) << "a dock that cannot be stored still holds for the run";
}

TEST(PaneLayoutTest, TheStartUpsContainerStartsFromTheLoadedValuesAndStoresChanges)
{
    // Declared first, so it is destroyed after the container whose notifiers write to it. The
    // stored 700 is beyond what the pane allows and comes out as 560, the upper bound a drag meets
    // as well; the collapse key is absent and reads as open.
    prefs::MemoryPreferences preferences(
        { { widthKey, PrefValue(700.0) }, { QStringLiteral("player_dock"), PrefValue(QStringLiteral("right")) } });
    state::Overrides overrides;
    state::Container container(std::move(withLoadedLayout(overrides, preferences, 1200.0)));

    EXPECT_EQ(container.read(detailPaneProvider)->state(), (DetailPaneState { 560, false }));
    EXPECT_EQ(container.read(playerDockProvider)->dock(), PlayerDock::right);
    container.read(detailPaneProvider)->setUserCollapsed(true);
    container.read(playerDockProvider)->set(PlayerDock::left);
    EXPECT_EQ(preferences.getBool(collapsedKey), true);
    EXPECT_EQ(preferences.getString(QStringLiteral("player_dock")), QStringLiteral("left"));
}

// One row of the dashboard table: an action, the state expected after it, and whether it counts as
// a change.
struct PaneStep
{
    const char *what;
    std::function<void(DashboardPaneNotifier &)> act;
    DashboardPane pane;
    std::optional<QString> folder;
    std::optional<QString> chat;
    // Stands for two expectations at once: the nonce goes up by one and exactly one notification
    // is sent.
    bool changed;
};

const QString folderA = QStringLiteral("folder-a");
const QString folderB = QStringLiteral("folder-b");
const QString chat = QStringLiteral("chat-1");

// Each step starts from the state the one before left; an effective change moves the nonce on by one and nothing
// else notifies.
TEST(DashboardPaneNotifierTest, OnlyEffectiveChangesMoveTheNonce)
{
    // The notifier is built on this relay, so the relay is declared first and destroyed last.
    AuthStateRelay auth;
    DashboardPaneNotifier panes(auth);
    QSignalSpy notified(&panes, &DashboardPaneNotifier::stateChanged);
    using P = DashboardPane;

    // Pane, folder and chat together decide whether a step is a change. Going from folder B to no
    // folder counts although the pane stays the same, and opening all chats over an opened chat
    // counts because it drops the chat.
    const PaneStep steps[] = {
        { "the list shown", [](auto &n) { n.showLectures(); }, P::lectures, {}, {}, false },
        { "unified chat of A", [&](auto &n) { n.open(P::unifiedChat, folderA); }, P::unifiedChat, folderA, {}, true },
        { "a second tap", [&](auto &n) { n.open(P::unifiedChat, folderA); }, P::unifiedChat, folderA, {}, false },
        { "another folder's unified chat", [&](auto &n) { n.open(P::unifiedChat, folderB); }, P::unifiedChat, folderB,
            {}, true },
        { "every lecture's unified chat", [&](auto &n) { n.open(P::unifiedChat); }, P::unifiedChat, {}, {}, true },
        { "no chat to close", [](auto &n) { n.closeOpenedChat(); }, P::unifiedChat, {}, {}, false },
        { "a chat from the list", [&](auto &n) { n.openUnifiedFromList(chat); }, P::allChats, {}, chat, true },
        { "the list again over the opened chat", [](auto &n) { n.open(P::allChats); }, P::allChats, {}, {}, true },
        { "the same chat again", [&](auto &n) { n.openUnifiedFromList(chat); }, P::allChats, {}, chat, true },
        { "back from the chat", [](auto &n) { n.closeOpenedChat(); }, P::allChats, {}, {}, true },
        { "the trash", [](auto &n) { n.open(P::trash); }, P::trash, {}, {}, true },
    };
    // A running total kept beside the notifier's own: eight of the eleven rows are changes, so it
    // ends at 8.
    int nonce = 0;
    for (const PaneStep &step : steps) {
        SCOPED_TRACE(step.what);
        notified.clear();
        step.act(panes);
        nonce += step.changed ? 1 : 0;
        EXPECT_EQ(panes.state().pane, step.pane);
        EXPECT_EQ(panes.state().unifiedFolderId, step.folder);
        EXPECT_EQ(panes.state().openedChatId, step.chat);
        EXPECT_EQ(panes.state().nonce, nonce);
        EXPECT_EQ(notified.count(), step.changed ? 1 : 0);
        // A chat opened from the list is titled as the unified chat, the list as all chats.
        if (step.pane == P::allChats)
            EXPECT_EQ(panes.title(), step.chat ? QStringLiteral("통합 채팅") : QStringLiteral("전체 채팅"));
    }
    EXPECT_EQ(panes.title(), QStringLiteral("휴지통"));
}

TEST(DashboardPaneNotifierTest, AnotherSignedInUserGetsTheLectureListAfresh)
{
    AuthStateRelay auth;
    // Signed in before the notifier is built, so that user-1 is the user it starts with and the
    // repeated report below is no change of user.
    auth.set(AuthPhase::authenticated, QStringLiteral("user-1"));
    DashboardPaneNotifier panes(auth);
    panes.open(DashboardPane::trash);

    auth.set(AuthPhase::authenticated, QStringLiteral("user-1"));
    EXPECT_EQ(panes.state().pane, DashboardPane::trash) << "the same user keeps the pane";

    auth.set(AuthPhase::authenticated, QStringLiteral("user-2"));
    EXPECT_EQ(panes.state().pane, DashboardPane::lectures);
    // Opening the trash had already moved the nonce on, so 0 shows a state started over, not one
    // more step.
    EXPECT_EQ(panes.state().nonce, 0);
    EXPECT_EQ(panes.title(), QString());
}

} // namespace
} // namespace tavoni
