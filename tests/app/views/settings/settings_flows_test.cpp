/*
 * Runs the settings controller without a window, against a fake backend and preferences held in
 * memory. The fixture fills SettingsScreenParts with lambdas that call the signed-in API, use the
 * preferences, or note their argument in a list and answer what the test has set. A test drives
 * the account flows, the storage model or the controller, spins the event loop where the result
 * comes through a coroutine, and reads the lists to see what the user was told and where they were
 * sent. Switches such as logoutFails and logoutAnswers have to be set before the call that should
 * meet them.
 */
#include "app/providers/audio/audio_fetch_settings.h"
#include "app/views/settings/settings_controller.h"
#include "app/views/settings/settings_texts.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/support/event_loop.h"
#include "tests/support/signed_in_backend.h"

#include <gtest/gtest.h>

#include <deque>

namespace tavoni::test {
namespace {

// Drops the returned session status, since the part has to be a task without a value. A failure of
// the request still passes through the co_await to the caller.
QCoro::Task<void> cancelled(ApiService *api)
{
    QCoro::Task<SessionStatus> cancelling = api->cancelDeletion();
    co_await std::move(cancelling);
}

// Wraps a ready value for the parts that must return a task. The value is taken by copy, so it
// lives in the coroutine's own frame and not in the caller's.
template<class T> QCoro::Task<T> answer(T value)
{
    co_return value;
}

/// The settings' state with the account calls going to the fake backend's account routes, the storage switches
/// over a preference store that can be made to fail, and every way out noted.
class SettingsFlowsTest : public ::testing::Test
{
protected:
    SettingsFlowsTest()
    {
        backend.signIn();
        SettingsScreenParts parts;
        parts.requestAccountDeletion = [this] { return backend.api->deleteAccount(); };
        parts.cancelAccountDeletion = [this] { return cancelled(backend.api.get()); };
        // This is a plain function, not a coroutine: with logoutFails the exception leaves the
        // call itself, before there is a task to await. The call is noted first, so a failed
        // sign-out appears in logouts too.
        parts.logoutWithUnsentCheck = [this](bool finalize) -> QCoro::Task<bool> {
            logouts << finalize;
            if (logoutFails)
                throw std::runtime_error("the session store is gone");
            // Answers are used up from the front, and an empty queue means the sign-out ran. With
            // { false, true } the first call did not run, the second did, and so would a third.
            const bool ran = logoutAnswers.empty() ? true : logoutAnswers.front();
            if (!logoutAnswers.empty())
                logoutAnswers.pop_front();
            return answer(ran);
        };
        // A switch that was never stored reads as off.
        parts.storageSaverEnabled
            = [this] { return preferences.getBool(QStringLiteral("storage_saver_enabled")).value_or(false); };
        // Turns a refused write into an exception, so the refusal reaches the storage model, which
        // has to put its switch back.
        parts.setStorageSaverEnabled = [this](bool on) {
            if (!preferences.setBool(QStringLiteral("storage_saver_enabled"), on))
                throw std::runtime_error("not stored");
        };
        parts.wifiOnly = [this] { return fetch.isWifiOnly(); };
        parts.setWifiOnly = [this](bool on) { fetch.setWifiOnly(on); };
        parts.updateSupported = [] { return answer(false); };
        parts.checkForUpdates = [] {};
        parts.openExternal = [this](QUrl url) {
            opened << url.toString();
            return launcherAccepts;
        };
        parts.helpChatUrl = QStringLiteral("http://127.0.0.1:8787/help/chat");
        parts.supportEmail = QStringLiteral("help@example.org");
        parts.startTour = [this](IntroTourRequest request, std::function<QCoro::Task<bool>()>) {
            tours << request;
            return answer(tourResult);
        };
        parts.showReadingScale = [] {};
        parts.push = [this](QString location) { pushed << location; };
        parts.go = [this](QString location) { went << location; };
        parts.tell = [this](QString message) { told << message; };
        parts.snack = [this](QString message) { snacks << message; };
        controller = std::make_unique<SettingsController>(std::move(parts));
    }

    SettingsAccountFlows &account() { return *controller->account(); }
    // Goes through the first dialog and returns once the request is over, whether it succeeded or
    // failed. The ASSERT leaves only this helper, so the callers check the outcome themselves.
    void typeAndSubmit(const QString &word)
    {
        account().openDeleteDialog();
        account().setDeleteText(word);
        account().submitDeletion();
        ASSERT_TRUE(spinUntil([&] { return !account().deleteSubmitting(); }));
    }

    SignedInBackend backend;
    fakebackend::FakeAccountRoutes accountRoutes { backend.backend, backend.service };
    prefs::MemoryPreferences preferences;
    // Works on the same preferences as the storage saver part, so one setWritesFail() reaches both
    // switches.
    AudioFetchSettings fetch { nullptr, &preferences };
    std::deque<bool> logoutAnswers;
    bool logoutFails = false;
    bool launcherAccepts = true;
    IntroTourResult tourResult;
    QList<bool> logouts;
    QList<IntroTourRequest> tours;
    QStringList opened, pushed, went, told, snacks;
    // Declared last and therefore destroyed first: its parts capture the fixture and use the
    // members above.
    std::unique_ptr<SettingsController> controller;
};

TEST_F(SettingsFlowsTest, TheSecondDialogTellsTheServersGracePeriodOrThirtyDays)
{
    // A server that names 7 days gets 7 in the text; one that names none gets the fallback of 30.
    const struct
    {
        std::optional<int> serverDays;
        int shown;
    } cases[] = { { 7, 7 }, { std::nullopt, 30 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        accountRoutes.setDeletionGraceDays(c.serverDays);
        // The blanks around the word are part of the test: they must not stop the deletion.
        typeAndSubmit(QStringLiteral(" 삭제 "));
        EXPECT_FALSE(account().deleteDialogOpen());
        ASSERT_TRUE(account().scheduledDialogOpen());
        EXPECT_TRUE(account().scheduledText().contains(QStringLiteral("%1일 후 영구히 삭제되며").arg(c.shown)));
        EXPECT_TRUE(accountRoutes.deletionScheduledFor(backend.demoUserId));
        // Asks the backend again, so the check covers what the server holds and not only which
        // dialog is open.
        const SessionStatus session = await(backend.api->getSessionStatus(false));
        EXPECT_EQ(session.accountStatus, QStringLiteral("deletion_pending"));
        EXPECT_EQ(session.deletionScheduledAt,
            QString::fromStdString(*accountRoutes.deletionScheduledFor(backend.demoUserId)));

        // Brings the account back to active, which the second round needs as its starting point.
        account().cancelScheduledDeletion();
        ASSERT_TRUE(spinUntil([&] { return !account().scheduledDialogOpen(); }));
        EXPECT_FALSE(accountRoutes.deletionScheduledFor(backend.demoUserId));
        EXPECT_EQ(await(backend.api->getSessionStatus(false)).accountStatus, QStringLiteral("active"));
    }
    // One message for each of the two rounds.
    EXPECT_EQ(snacks, QStringList(2, settings_texts::deletionCancelled));
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(SettingsFlowsTest, ABlankInsideTheWordSendsNothingAndAFailedDeletionKeepsTheDialogWithTheMappedSentence)
{
    account().openDeleteDialog();
    account().setDeleteText(QStringLiteral("삭 제"));
    EXPECT_FALSE(account().canDelete());
    // Called although canDelete() is false: the flow itself must refuse, not just the button. No
    // DELETE may reach the backend.
    account().submitDeletion();
    EXPECT_FALSE(account().deleteSubmitting());
    EXPECT_TRUE(backend.backend.requestsTo("DELETE", "/api/v1/user").empty());

    // From here the request does go out and is answered with 500, so the first dialog has to stay
    // open for another try.
    backend.backend.setFaults(fakebackend::FaultScenario::parse("DELETE /api/v1/user * 500", 1));
    typeAndSubmit(QStringLiteral("삭제"));
    EXPECT_TRUE(account().deleteDialogOpen());
    EXPECT_TRUE(account().canDelete()) << "the button is enabled again";
    EXPECT_FALSE(account().scheduledDialogOpen());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("계정 삭제 실패: ")));
    // Neither the status nor the route may show up in what the user reads.
    EXPECT_FALSE(told.first().contains(QStringLiteral("500"))) << told.first().toStdString();
    EXPECT_FALSE(told.first().contains(QStringLiteral("/api/v1"))) << told.first().toStdString();
}

TEST_F(SettingsFlowsTest, CancellingWithoutAPendingDeletionTellsThe404Text)
{
    // Nothing is scheduled yet, so the refusal gets its own sentence, different from the general
    // cancelFailed further down.
    account().cancelDeletion();
    ASSERT_TRUE(spinUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList { settings_texts::noDeletionPending });

    // Emptied so that the later wait on told ends with the new message and not with this one.
    told.clear();
    // Set directly at the backend, so the cancelling works without the deletion dialog having been
    // used in this session.
    accountRoutes.scheduleDeletion(backend.demoUserId, "2026-01-08T16:30:00Z");
    account().cancelDeletion();
    ASSERT_TRUE(spinUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks, QStringList { settings_texts::deletionCancelled });

    backend.backend.setFaults(fakebackend::FaultScenario::parse("POST /api/v1/user/cancel-deletion * 500", 1));
    account().cancelDeletion();
    ASSERT_TRUE(spinUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList { settings_texts::cancelFailed });
}

TEST_F(SettingsFlowsTest, SigningOutGoesToTheSignInScreenOnlyWhenItRanAndAFailureIsToldNotThrown)
{
    // The first sign-out is answered as not run and must not navigate; only the second leads to
    // the sign-in screen. That is why two calls leave one entry in went.
    logoutAnswers = { false, true };
    account().logout();
    account().logout();
    ASSERT_TRUE(spinUntil([&] { return logouts.size() == 2; }));
    EXPECT_EQ(went, QStringList { QStringLiteral("/login") });
    // An ordinary sign-out passes false for finalize, where the scheduled dialog passes true.
    EXPECT_EQ(logouts, (QList<bool> { false, false }));

    logoutFails = true;
    account().logout();
    ASSERT_TRUE(spinUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList { settings_texts::logoutFailed });
    // Still the one entry from before: a failed sign-out leaves the user where they are.
    EXPECT_EQ(went.size(), 1);
}

TEST_F(SettingsFlowsTest, LeavingFromTheScheduledDialogFinalizesAndWaitingKeepsTheDialogWithItsButtons)
{
    typeAndSubmit(QStringLiteral("삭제"));
    ASSERT_TRUE(account().scheduledDialogOpen());

    // The user chose to wait: the dialog stays, and its busy state has to end or the buttons would
    // remain blocked.
    logoutAnswers = { false };
    account().logoutScheduled();
    EXPECT_TRUE(spinUntil([&] { return !account().scheduledBusy(); }));
    EXPECT_TRUE(account().scheduledDialogOpen());
    EXPECT_TRUE(went.isEmpty());

    logoutFails = true;
    account().logoutScheduled();
    EXPECT_TRUE(spinUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList { settings_texts::logoutFailed });
    EXPECT_FALSE(account().scheduledBusy());
    EXPECT_TRUE(account().scheduledDialogOpen());

    // The queue was emptied by the first call, so this one is answered with true; now the dialog
    // closes and the sign-in screen follows.
    logoutFails = false;
    account().logoutScheduled();
    EXPECT_TRUE(spinUntil([&] { return !account().scheduledDialogOpen(); }));
    EXPECT_EQ(went, QStringList { QStringLiteral("/login") });
    // All three attempts asked to finalize, including the one that threw.
    EXPECT_EQ(logouts, (QList<bool> { true, true, true })) << "the account is left through its deletion";
}

TEST_F(SettingsFlowsTest, AStorageSwitchTheStoreRefusesReturnsToItsPreviousPositionWithTheMessage)
{
    StorageSettingsModel &storage = *controller->storage();
    ASSERT_EQ(storage.state(), StorageSettingsState::ready);
    EXPECT_FALSE(storage.saverOn());
    EXPECT_FALSE(storage.wifiOnly());

    // Both switches start off. Each refused write must leave its switch off by the time the setter
    // returns, and each tells the message once, which makes two.
    preferences.setWritesFail(true);
    storage.setWifiOnly(true);
    EXPECT_FALSE(storage.wifiOnly());
    storage.setSaverOn(true);
    EXPECT_FALSE(storage.saverOn());
    EXPECT_EQ(told, QStringList(2, settings_texts::storageSaveFailed));

    // With writes accepted the switch stays on and the value is stored; the count of messages
    // remains at two.
    preferences.setWritesFail(false);
    storage.setWifiOnly(true);
    EXPECT_TRUE(storage.wifiOnly());
    EXPECT_EQ(preferences.getBool(AudioFetchSettings::wifiOnlyKey), true);
    EXPECT_EQ(told.size(), 2);
}

TEST_F(SettingsFlowsTest, ARefusingLauncherTellsTheSupportAddress)
{
    controller->openHelpChat();
    EXPECT_EQ(opened, QStringList { QStringLiteral("http://127.0.0.1:8787/help/chat") });
    EXPECT_TRUE(snacks.isEmpty());

    // The address is opened as before, but the launcher now says no, so the message offers the
    // support address from the parts instead.
    launcherAccepts = false;
    controller->openHelpChat();
    EXPECT_EQ(snacks, QStringList { QStringLiteral("문의창을 열지 못했어요. help@example.org 으로 보내주세요.") });
}

TEST_F(SettingsFlowsTest, TheTourOffersOnlyTheRecordingAndSaysWhenTheSampleIsNotReady)
{
    // The default tour result leads to the message that the sample is still being prepared. The
    // request itself must offer recording as its single exit.
    controller->replayTutorial();
    ASSERT_TRUE(spinUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks, QStringList { settings_texts::samplePreparing });
    ASSERT_EQ(tours.size(), 1);
    EXPECT_EQ(tours.first().exits, QList<IntroTourExit> { IntroTourExit::record });

    // A tour that started and was left through recording leads on to the recording page.
    tourResult = { .started = true, .exit = IntroTourExit::record };
    controller->replayTutorial();
    ASSERT_TRUE(spinUntil([&] { return !pushed.isEmpty(); }));
    EXPECT_EQ(pushed, QStringList { QStringLiteral("/recording") });
}

} // namespace
} // namespace tavoni::test
