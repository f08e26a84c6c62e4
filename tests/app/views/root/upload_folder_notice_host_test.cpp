/*
 * Moves the sign-in, the app lifecycle and the snack bar by hand and checks when the stored notice
 * is shown and when it is forgotten. UploadFolderNotice keeps one notice in the preferences, the
 * host puts it on the run's snack bars, and peek() tells whether it is still stored. A fixture
 * test queues a notice before or after mount(), then gives the host an occasion to show it through
 * the auth relay or the lifecycle. The last two tests do without the fixture: one checks the
 * stored JSON, the other the QML layer.
 */
#include "app/navigation/app_routes.h"
#include "app/shell/error_presenter.h"
#include "app/views/root/upload_folder_notice_host.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/auth_states.h"
#include "tests/support/event_loop.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <QQmlComponent>

#include <chrono>
#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// The host in a served run, with the sign-in and the lifecycle moved by hand; "u1" is signed in, the app in front.
class UploadFolderNoticeHostTest : public ::testing::Test
{
protected:
    UploadFolderNoticeHostTest()
    {
        // Counts a bar change only when it leaves the notice's own text visible, so other messages
        // add nothing. The observer is declared after run and is destroyed first, which ends this
        // connection before the bars go.
        QObject::connect(&bars(), &SnackBarHost::barChanged, &observer, [this] {
            if (bars().visible() && bars().message() == UploadFolderNotice::text)
                ++shown;
        });
    }
    void TearDown() override { bars().hideCurrent(); }

    // Call it after setting up what the host should find at its start: one test hides the app
    // first, another queues the notice first.
    void mount()
    {
        host = new UploadFolderNoticeHost();
        host->setParent(&run.engine); // finds the run's snack bars the way a QML-made item does
        host->attach({ notice, auth, lifecycle });
    }
    SnackBarHost &bars() { return *run.container.read(snackBarHostProvider); }
    bool showingNotice() { return bars().visible() && bars().message() == UploadFolderNotice::text; }

    async::ManualTime time;
    test::ServedContainer run;
    prefs::MemoryPreferences preferences;
    UploadFolderNotice notice { preferences };
    AuthStateRelay auth { test::authState(AuthPhase::authenticated, QStringLiteral("u1")) };
    ManualAppLifecycle lifecycle;
    // Null until mount(), and owned by run.engine from then on, so the fixture does not delete it.
    UploadFolderNoticeHost *host = nullptr;
    QObject observer;
    int shown = 0;
};

TEST_F(UploadFolderNoticeHostTest, aNoticeQueuedInTheBackgroundShowsOnResumeAndIsForgottenOnceItTimedOut)
{
    lifecycle.set(AppLifecycleState::hidden);
    mount();
    notice.queue(QStringLiteral("u1"));
    EXPECT_FALSE(showingNotice());

    lifecycle.set(AppLifecycleState::resumed);
    ASSERT_TRUE(showingNotice());
    EXPECT_EQ(bars().kind(), SnackBarHost::Kind::Success);
    EXPECT_TRUE(notice.peek()) << "kept until the bar has closed";

    // Runs out the bar's display time on the manual clock, so the test waits for nothing real.
    time.advance(2s);
    test::drainEvents();
    EXPECT_FALSE(bars().visible());
    EXPECT_EQ(notice.peek(), std::nullopt);
    EXPECT_FALSE(host->isShowing());
}

TEST_F(UploadFolderNoticeHostTest, aNoticeOfAnotherAccountStaysStoredUntilItsOwnerSignsIn)
{
    auth.set(AuthPhase::authenticated, QStringLiteral("u2"));
    mount();
    notice.queue(QStringLiteral("u1"));
    EXPECT_FALSE(showingNotice());
    EXPECT_TRUE(notice.peek());

    // The same stored notice is met again by its owner; nothing is queued a second time.
    auth.set(AuthPhase::unauthenticated);
    auth.set(AuthPhase::authenticated, QStringLiteral("u1"));
    EXPECT_TRUE(showingNotice());
}

TEST_F(UploadFolderNoticeHostTest, aNoticeStoredByAnEarlierRunShowsWhenTheHostIsMountedForItsAccount)
{
    // No host is connected when arrived is emitted, so the host has to find the stored notice by
    // itself on attaching.
    notice.queue(QStringLiteral("u1"));
    mount();
    EXPECT_TRUE(showingNotice());
}

TEST_F(UploadFolderNoticeHostTest, aBarReplacedByAnotherMessageLeavesTheNoticeForTheNextOccasion)
{
    mount();
    notice.queue(QStringLiteral("u1"));
    ASSERT_TRUE(showingNotice());

    // Being pushed aside is not the same as timing out: the host stops showing, but the notice
    // stays stored.
    ErrorPresenter::show(run.screen, QStringLiteral("다른 안내"));
    test::drainEvents();
    EXPECT_TRUE(notice.peek());
    EXPECT_FALSE(host->isShowing());

    lifecycle.set(AppLifecycleState::inactive);
    lifecycle.set(AppLifecycleState::resumed);
    EXPECT_TRUE(showingNotice());

    // Closed by the user this time: gone for good.
    bars().dismiss();
    test::drainEvents();
    EXPECT_EQ(notice.peek(), std::nullopt);
    // One showing at the queueing and one after the resume.
    EXPECT_EQ(shown, 2);
}

TEST_F(UploadFolderNoticeHostTest, twoArrivalsInQuickSuccessionShowTheNoticeOnce)
{
    mount();
    notice.queue(QStringLiteral("u1"));
    // The first notice's bar is still up here, so the second arrival must not count as another
    // showing.
    notice.queue(QStringLiteral("u1"));
    test::drainEvents();
    EXPECT_EQ(shown, 1);
}

TEST_F(UploadFolderNoticeHostTest, anUnreadableOrOwnerlessNoticeIsNeverShown)
{
    // Broken JSON, an empty text and an array give peek() nothing. A text with a missing or empty
    // owner is read, yet belongs to no account it could be shown to.
    const struct
    {
        const char *stored;
        bool readable;
    } cases[] = {
        { "not json", false },
        { R"({"text":""})", false },
        { R"(["고른 폴더가 없어져"])", false },
        { R"({"text":"고른 폴더가 없어져 「강의함」에 넣었어요."})", true },
        { R"({"text":"고른 폴더가 없어져 「강의함」에 넣었어요.","owner":""})", true },
    };
    mount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // Written past queue(), so the notice emits no arrival; the resume below is the host's
        // occasion to look.
        preferences.setString(UploadFolderNotice::preferenceKey, QString::fromUtf8(c.stored));
        lifecycle.set(AppLifecycleState::inactive);
        lifecycle.set(AppLifecycleState::resumed);
        EXPECT_FALSE(bars().visible());
        EXPECT_EQ(notice.peek().has_value(), c.readable);
        EXPECT_TRUE(preferences.contains(UploadFolderNotice::preferenceKey)) << "never removed unseen";
        EXPECT_FALSE(host->isShowing());
    }
}

TEST(UploadFolderNotice, storesOneNoticeAsJsonAndResetForgetsIt)
{
    prefs::MemoryPreferences preferences;
    UploadFolderNotice notice(preferences);
    int arrivals = 0;
    QObject::connect(&notice, &UploadFolderNotice::arrived, [&] { ++arrivals; });

    // Without an owner the JSON has no owner key at all.
    notice.queue(std::nullopt);
    EXPECT_EQ(preferences.getString(UploadFolderNotice::preferenceKey),
        QStringLiteral(R"({"text":"고른 폴더가 없어져 「강의함」에 넣었어요."})"));
    // Replaces the ownerless notice under the same key, while each of the two calls emits arrived.
    notice.queue(QStringLiteral("u1"));
    EXPECT_EQ(notice.peek(), (PendingUploadNotice { UploadFolderNotice::text, QStringLiteral("u1") }));
    EXPECT_EQ(arrivals, 2);

    notice.reset();
    EXPECT_FALSE(preferences.contains(UploadFolderNotice::preferenceKey));
}

TEST(UploadFolderNoticeLayer, loadsAsAnInertHostWhereNoRunServesItsEngine)
{
    // A bare engine with no container behind it: the layer must still load, with nothing to show.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, appViewUrl(QStringLiteral("views/root/UploadFolderNoticeLayer.qml")));
    std::unique_ptr<QObject> layer(component.create());
    ASSERT_TRUE(layer) << component.errorString().toStdString();
    auto *host = qobject_cast<UploadFolderNoticeHost *>(layer.get());
    ASSERT_TRUE(host);
    EXPECT_FALSE(host->isShowing());
}

} // namespace
} // namespace tavoni
