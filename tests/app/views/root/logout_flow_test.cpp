/*
 * Checks signing out when recordings may not have been uploaded yet: which question is asked, and
 * what each answer does to the session and the uploads. The upload recorder and the session exit
 * write to one shared journal, so a single list shows the order of counting, waking and signing
 * out. A test sets the counts or failures, starts the flow on the screen, answers the dialog if
 * there is one, then compares the future's result with the journal. Rows that share a fixture have
 * to call closeRow() in between, or old entries and dialogs would leak into the next.
 */
#include "app/navigation/auth_state_source.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/theme/app_icons.h"
#include "app/views/root/logout_flow.h"
#include "platform/state/container.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

#include <QColor>

#include <functional>

namespace tavoni {
namespace {

using test::spinUntil;

/// The session as the flow ends it, journaled with the neighbours so the order of count, wake and sign-out shows.
class RecordingSessionExit final : public SessionExit
{
public:
    // Keeps a reference, so the journal must outlive this object.
    explicit RecordingSessionExit(test::NeighbourJournal &journal)
        : j(journal)
    {
    }

    std::optional<QString> userId = QStringLiteral("u1");

    std::optional<QString> signedInUserId() const override { return userId; }
    // Both ways of ending the session leave an entry of their own, which is how a test tells a
    // plain sign-out from the end of a deleted account.
    QCoro::Task<void> logout() override { return j.step(QStringLiteral("Session.logout")); }
    QCoro::Task<void> finalizeAccountDeletion() override
    {
        return j.step(QStringLiteral("Session.finalizeAccountDeletion"));
    }

private:
    test::NeighbourJournal &j;
};

/// A screen in an offscreen window, with the run's uploads and sign-in state served by recorders.
class LogoutFlowTest : public test::WidgetWindow
{
public:
    LogoutFlowTest() { load("Item { objectName: \"screen\"; anchors.fill: parent }"); }

    QQuickItem *screen() const { return find("screen"); }
    QStringList journal() const { return neighbours.journal.entries; }

    // Keeps the event loop running until the flow has finished, as its steps and the dialog's
    // answer need turns of the loop to get there.
    template<typename T> T answer(const async::Future<T> &future)
    {
        EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }));
        return future.result();
    }
    // Expects the item to exist; call it only once the dialog is known to be open.
    QString textInDialog(const char *name) { return findInWindow(name)->property("text").toString(); }
    /// Lets a closed dialog go, so the next one is the only one in the window.
    void closeRow()
    {
        test::drainEvents();
        // The set of hanging calls and the upload counts are left as they are, so a test that
        // changed those has to reset them itself.
        neighbours.journal.entries.clear();
        neighbours.journal.failing.clear();
    }

    // The order of these members matters: exit refers to the journal in neighbours, and services
    // is built from neighbours, exit and auth. Being last, services is also destroyed first,
    // before the things it borrows.
    test::RecordingNeighbours neighbours;
    RecordingSessionExit exit { neighbours.journal };
    AuthStateRelay auth;
    state::Container services { [this] {
        state::Overrides overrides = neighbours.overrides();
        overrides.with(
            sessionExitProvider, [this](state::Ref &) { return state::Service<SessionExit>::borrowing(&exit); });
        overrides.install(dashboardPaneProvider, [this](state::Ref &) { return new DashboardPaneNotifier(auth); });
        return overrides;
    }() };
};

TEST_F(LogoutFlowTest, AsksOnlyWhenRecordingsMayBeLostAndSignsOutOnlyWhenTheUserAgrees)
{
    // The expected journal is put together from parts: this count comes first, the second count
    // follows only if something is unsent, and the row's own entries close it. Three unsent and
    // deleted gives countUnsentRecordings, countRecordingsAwaitingUser, Session.logout.
    const QStringList counted { "Upload.countUnsentRecordings(u1)" };
    const QStringList awaitingCounted { "Upload.countRecordingsAwaitingUser(u1)" };
    struct Case
    {
        const char *name;
        int unsent;
        // A failed count is handled as if recordings might be lost: the question is still asked,
        // with a title that names no number.
        bool countFails;
        // What the user does with the question; none when no question may be asked.
        std::function<void(LogoutFlowTest &)> answer;
        QString title;
        bool signedOut;
        QStringList after;
    } cases[] = {
        { "nothing unsent", 0, false, {}, {}, true, { "Session.logout" } },
        { "three unsent, deleted", 3, false, [](LogoutFlowTest &t) { t.click(t.findInWindow("dialogAction1")); },
            QStringLiteral("녹음 3개가 아직 올라가지 않았어요"), true, { "Session.logout" } },
        { "count failed, deleted", 0, true, [](LogoutFlowTest &t) { t.click(t.findInWindow("dialogAction1")); },
            QStringLiteral("아직 올라가지 않은 녹음이 있을 수 있어요"), true, { "Session.logout" } },
        { "three unsent, waiting", 3, false, [](LogoutFlowTest &t) { t.click(t.findInWindow("dialogAction0")); },
            QStringLiteral("녹음 3개가 아직 올라가지 않았어요"), false, { "Upload.wake(u1)" } },
        { "count failed, dismissed by the barrier", 0, true, [](LogoutFlowTest &t) { t.click(QPoint(5, 5)); },
            QStringLiteral("아직 올라가지 않은 녹음이 있을 수 있어요"), false, { "Upload.wake(u1)" } },
        { "one unsent, dismissed by Escape", 1, false, [](LogoutFlowTest &t) { t.press(Qt::Key_Escape); },
            QStringLiteral("녹음 1개가 아직 올라가지 않았어요"), false, { "Upload.wake(u1)" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.uploads.unsentRecordings = c.unsent;
        // Failing calls are named without their argument, whereas the journal's entries carry it,
        // as in "(u1)".
        if (c.countFails)
            neighbours.journal.failing.insert(QStringLiteral("Upload.countUnsentRecordings"));

        const async::Future<bool> result = logoutWithUnsentCheck(screen(), services);
        if (c.answer) {
            ASSERT_NE(openedPopupItem("dialogTitle"), nullptr);
            EXPECT_EQ(textInDialog("dialogTitle"), c.title);
            EXPECT_EQ(textInDialog("dialogBodyText"),
                QStringLiteral("지금 로그아웃하면 이 녹음이 이 컴퓨터에서 지워지고 되돌릴 수 없어요. "
                               "올라간 뒤에 로그아웃하면 강의는 그대로 남아요."));
            EXPECT_EQ(textInDialog("dialogTitleIcon"), iconGlyph(IconRole::warning));
            EXPECT_EQ(findInWindow("dialogTitleIcon")->property("color").value<QColor>(), QColor(0xFFEF4444));
            EXPECT_EQ(textInDialog("dialogAction0"), QStringLiteral("올라갈 때까지 기다리기"));
            EXPECT_EQ(textInDialog("dialogAction1"), QStringLiteral("지우고 로그아웃"));
            // Checked before answering, so a wake or sign-out that came too early would show here
            // and not be blamed on the answer.
            EXPECT_EQ(journal(), counted + (c.unsent > 0 ? awaitingCounted : QStringList()))
                << "nothing happens while the question is open";
            c.answer(*this);
        }
        EXPECT_EQ(answer(result), c.signedOut);
        // A closed dialog may linger hidden in the window for a while, so both a missing and an
        // invisible title are accepted.
        EXPECT_EQ(findInWindow("dialogTitle") != nullptr && findInWindow("dialogTitle")->isVisible(), false);
        EXPECT_EQ(journal(), counted + (c.unsent > 0 ? awaitingCounted : QStringList()) + c.after);
        closeRow();
    }
}

TEST_F(LogoutFlowTest, LeavingAfterDeletingTheAccountEndsTheSessionThatWay)
{
    // The third argument chooses finalizeAccountDeletion over logout. With nothing unsent no
    // question comes up, so the flow finishes without a click.
    EXPECT_TRUE(answer(logoutWithUnsentCheck(screen(), services, true)));
    EXPECT_EQ(journal(), (QStringList { "Upload.countUnsentRecordings(u1)", "Session.finalizeAccountDeletion" }));
    closeRow();

    // The recordings are not even counted on this path: the journal holds the sign-out alone.
    answer(logoutBecauseAccountGone(services));
    EXPECT_EQ(journal(), QStringList { "Session.logout" }) << "a gone account is signed out without a question";
}

TEST_F(LogoutFlowTest, AScreenThatWentAwayFirstSignsNothingOut)
{
    // Held in a variable because the screen is taken out of the window and put back below.
    QQuickItem *page = screen();
    neighbours.uploads.unsentRecordings = 2;

    // Gone while the recordings are being counted: no question is asked, and the recordings go on uploading.
    neighbours.journal.hanging.insert(QStringLiteral("Upload.countUnsentRecordings"));
    const async::Future<bool> whileCounting = logoutWithUnsentCheck(page, services);
    // Detaching the item is how the screen goes away here. The object itself lives on, as this
    // changes only its visual parent. It has to happen before the count is released, or the
    // question would be asked.
    page->setParentItem(nullptr);
    neighbours.journal.releaseHanging();
    EXPECT_FALSE(answer(whileCounting));
    EXPECT_EQ(findInWindow("dialogTitle"), nullptr);
    // The second count still runs after the screen has gone; the flow then ends as if the user had
    // chosen to wait, with a wake and no sign-out.
    EXPECT_EQ(journal(),
        (QStringList {
            "Upload.countUnsentRecordings(u1)", "Upload.countRecordingsAwaitingUser(u1)", "Upload.wake(u1)" }));
    // closeRow() does not empty this set, so it is done here to let the second flow's count
    // complete.
    neighbours.journal.hanging.clear();
    page->setParentItem(root.get());
    closeRow();

    // Gone while the question is open: agreeing afterwards signs nothing out.
    const async::Future<bool> whileAsking = logoutWithUnsentCheck(page, services);
    ASSERT_NE(openedPopupItem("dialogAction1"), nullptr);
    page->setParentItem(nullptr);
    click(findInWindow("dialogAction1"));
    EXPECT_FALSE(answer(whileAsking));
    // Neither Session.logout nor Upload.wake follows the click; the journal stops at the two
    // counts.
    EXPECT_EQ(
        journal(), (QStringList { "Upload.countUnsentRecordings(u1)", "Upload.countRecordingsAwaitingUser(u1)" }));
}

// Recordings that wait for "정리하기" never upload by themselves: waiting for them would never end.
TEST_F(LogoutFlowTest, WhenEveryUnsentRecordingWaitsForTheUserTheQuestionOffersToTidyThemUp)
{
    const QString waitTitle = QStringLiteral("녹음 %1개가 아직 올라가지 않았어요");
    const QString tidyTitle = QStringLiteral("정리하지 않은 녹음 %1개가 있어요");
    const QString waitBody = QStringLiteral("지금 로그아웃하면 이 녹음이 이 컴퓨터에서 지워지고 되돌릴 수 없어요. "
                                            "올라간 뒤에 로그아웃하면 강의는 그대로 남아요.");
    const QString tidyBody = QStringLiteral(
        "'정리하기'를 눌러야 올라가요. 지금 로그아웃하면 이 녹음이 이 컴퓨터에서 지워지고 되돌릴 수 없어요.");
    const struct Case
    {
        // The two numbers add up to the unsent total that the flow reads. With 1 and 2 the total
        // is 3, of which 2 wait for the user, so one can still upload by itself and the waiting
        // question names all 3. With 0 and 2 both counts are 2, and the tidy-up question is asked.
        int byItself;
        int awaitingUser;
        const char *pressed;
        // THEN
        QString title;
        QString body;
        QString keep;
        bool signedOut;
        bool woken;
        bool listShown;
    } cases[] = {
        { 1, 0, "dialogAction0", waitTitle.arg(1), waitBody, "올라갈 때까지 기다리기", false, true, false },
        { 1, 2, "dialogAction0", waitTitle.arg(3), waitBody, "올라갈 때까지 기다리기", false, true, false },
        { 0, 1, "dialogAction0", tidyTitle.arg(1), tidyBody, "녹음 정리하러 가기", false, false, true },
        { 0, 2, "dialogAction1", tidyTitle.arg(2), tidyBody, "녹음 정리하러 가기", true, false, false },
    };
    // Read from the same container that is handed to the flow, so a pane the flow opens can be
    // seen here.
    DashboardPaneNotifier &panes = *services.read(dashboardPaneProvider);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.byItself << " uploading by itself, " << c.awaitingUser << " waiting");
        // Each row starts on another pane, so finding the lectures pane afterwards means that this
        // row's flow opened it.
        panes.open(DashboardPane::allChats);
        neighbours.uploads.unsentRecordings = c.byItself + c.awaitingUser;
        neighbours.uploads.recordingsAwaitingUser = c.awaitingUser;

        const async::Future<bool> result = logoutWithUnsentCheck(screen(), services);
        ASSERT_NE(openedPopupItem("dialogTitle"), nullptr);
        EXPECT_EQ(textInDialog("dialogTitle"), c.title);
        EXPECT_EQ(textInDialog("dialogBodyText"), c.body);
        EXPECT_EQ(textInDialog("dialogAction0"), c.keep);
        EXPECT_EQ(textInDialog("dialogAction1"), QStringLiteral("지우고 로그아웃"));
        click(findInWindow(c.pressed));

        EXPECT_EQ(answer(result), c.signedOut);
        // Going to tidy up wakes nothing, unlike choosing to wait: the third row expects no wake
        // and no sign-out, only the lecture list.
        EXPECT_EQ(journal().contains(QStringLiteral("Upload.wake(u1)")), c.woken);
        EXPECT_EQ(journal().contains(QStringLiteral("Session.logout")), c.signedOut);
        EXPECT_EQ(panes.state().pane == DashboardPane::lectures, c.listShown);
        closeRow();
    }
}

} // namespace
} // namespace tavoni
