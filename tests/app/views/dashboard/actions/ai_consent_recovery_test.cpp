/*
 * Checks that agreeing to the AI consent dialog writes to the server and the device together, and
 * that any other outcome leaves the device's preferences empty. recover() opens the dialog, which
 * takes the answer scripted by confirmNext(). The real service then calls recordConsents, which
 * counts the call and may throw, and keeps its own state in the in-memory preferences. The
 * messages of visible snack bars collect in shown.
 */
#include "app/services/consent/app_consent_service.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/dashboard/actions/ai_consent_prompts.h"
#include "platform/state/overrides.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

const QString alice = QStringLiteral("alice");

/// The recovery over the real consent service, a scripted dialog and a server that records or fails.
class AiConsentRecoveryTest : public ::testing::Test
{
protected:
    AiConsentRecoveryTest()
    {
        // The boundary is installed through a global pointer to a member of this fixture, so the
        // destructor has to clear it before the members go.
        setAccountBoundary(&boundary);
        boundary.setAccountId(alice);
        state::Overrides overrides;
        overrides.install(consentServiceProvider,
            [this](state::Ref &) { return state::Service<ConsentService>::borrowing(&consent); });
        run = std::make_unique<test::ServedContainer>(std::move(overrides));
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        QObject::connect(run->container.read(snackBarHostProvider), &SnackBarHost::barChanged, run->screen, [this] {
            // The signal can also come when no bar is visible, so only visible ones are logged.
            if (SnackBarHost *host = run->container.read(snackBarHostProvider); host->visible())
                shown.append(host->message());
        });
    }
    ~AiConsentRecoveryTest() override { setAccountBoundary(nullptr); }

    bool recover() { return test::await(openAiConsentRecovery(dialogs.get(), &run->container)); }

    ManualAccountBoundary boundary;
    prefs::MemoryPreferences preferences;
    int recorded = 0;
    bool recordFails = false;
    std::function<void()> whileAsked;
    AppConsentService consent { { .preferences = preferences,
        .currentUserId = [this] { return boundary.currentAccountId(); },
        .recordConsents = [this](QList<ConsentItem>, AccountStamp) -> QCoro::Task<void> {
            // Counted before the failure, so recorded shows attempts and not successes.
            ++recorded;
            if (recordFails)
                throw std::runtime_error("offline");
            co_return;
        },
        .getConsents = []() -> QCoro::Task<QList<ConsentRecord>> { co_return {}; } } };
    // Declared after consent, so the container is destroyed before the service it borrows.
    std::unique_ptr<test::ServedContainer> run;
    std::unique_ptr<test::ScriptedScreenDialogs> dialogs;
    QStringList shown;
};

TEST_F(AiConsentRecoveryTest, an_agreed_recovery_records_the_consent_on_the_server_and_the_device)
{
    dialogs->confirmNext(true);

    EXPECT_TRUE(recover());

    EXPECT_EQ(recorded, 1);
    EXPECT_TRUE(test::await(consent.hasAiConsent()));
    EXPECT_EQ(preferences.getString(ai_consent_keys::recordedVersion), QStringLiteral("3"));
}

TEST_F(AiConsentRecoveryTest, a_refused_or_outdated_answer_writes_nothing)
{
    struct Case
    {
        const char *name;
        bool agreed;
        bool accountChanges;
    };
    for (const Case &c : { Case { "refused", false, false }, Case { "agreed for a past account", true, true } }) {
        SCOPED_TRACE(c.name);
        dialogs->confirmNext(c.agreed);
        // Runs while the question is open. In the second case the boundary opens between the
        // question and the yes, so the yes no longer counts for the current account.
        dialogs->setWhenAsked([this, c](const test::AskedDialog &) {
            if (c.accountChanges)
                boundary.openBoundary();
        });

        EXPECT_FALSE(recover());

        // Neither case resets the counter, so it has to stay 0 through both.
        EXPECT_EQ(recorded, 0);
        EXPECT_TRUE(preferences.keys().isEmpty());
    }
}

TEST_F(AiConsentRecoveryTest, a_failed_record_says_so_and_keeps_nothing)
{
    dialogs->confirmNext(true);
    recordFails = true;

    EXPECT_FALSE(recover());

    // The dialog was agreed to, but the server refused, so the device must not remember a consent
    // the server lacks.
    EXPECT_EQ(shown, QStringList({ "동의 저장에 실패했어요. 다시 시도해 주세요." }));
    EXPECT_TRUE(preferences.keys().isEmpty());
}

} // namespace
} // namespace tavoni
