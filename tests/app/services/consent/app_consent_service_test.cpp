/*
 * Checks how AppConsentService keeps the AI consent in local preferences and settles it with the
 * server's records. The fixture builds one service over in-memory preferences, a hand-moved
 * account boundary and coroutines that play the server. Tests set the preferences and the server's
 * behaviour, run a call, then compare what is stored and what was sent. The hook in whileSending
 * runs inside a request, which lets a test change the account or the consent in the middle of a
 * call.
 */
#include "app/services/consent/app_consent_service.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

using prefs::PrefValue;
namespace keys = ai_consent_keys;

const QString alice = QStringLiteral("alice");
const QString bob = QStringLiteral("bob");

// Without revokedAt the record is live; any time given there makes it a revoked one.
ConsentRecord aiRecord(QString version, std::optional<QString> revokedAt = std::nullopt)
{
    return { QStringLiteral("ai_processing"), std::move(version), std::move(revokedAt) };
}

/// Preferences that run a hook after each change, as another part of the app would act between two writes.
class WatchingPreferences final : public prefs::Preferences
{
public:
    // Holds the inner preferences by reference, so they must outlive this wrapper.
    WatchingPreferences(prefs::Preferences &inner, std::function<void()> afterChange)
        : m_inner(inner)
        , m_afterChange(std::move(afterChange))
    {
    }

    std::optional<PrefValue> value(const QString &key) const override { return m_inner.value(key); }
    bool setValue(const QString &key, const PrefValue &value) override
    {
        // The inner write is finished before the hook runs, so the hook sees the new value. The
        // result is taken beforehand and returned whatever the hook does.
        const bool written = m_inner.setValue(key, value);
        m_afterChange();
        return written;
    }
    bool remove(const QString &key) override
    {
        const bool removed = m_inner.remove(key);
        m_afterChange();
        return removed;
    }
    QStringList keys() const override { return m_inner.keys(); }

private:
    prefs::Preferences &m_inner;
    std::function<void()> m_afterChange;
};

/// A consent service over preferences in memory, a boundary moved by hand and a server that answers from the test:
/// its records, whether a record fails, and a hook that runs while a request is on its way.
class AppConsentServiceTest : public ::testing::Test
{
protected:
    AppConsentServiceTest()
    {
        // The service under test finds the boundary through this global, so it is set before a
        // test body runs.
        setAccountBoundary(&boundary);
        signIn(alice);
    }
    // Runs before the members are destroyed, so the global never points at a dead boundary.
    ~AppConsentServiceTest() override { setAccountBoundary(nullptr); }

    // Keeps the boundary's account and the id that the service asks for in step. It opens no new
    // boundary; use switchTo when earlier stamps should belong to a former account.
    void signIn(std::optional<QString> user)
    {
        boundary.setAccountId(user);
        signedIn = user;
    }
    /// Another account signs in: a new boundary, as the sign-in state machine opens one.
    void switchTo(std::optional<QString> user)
    {
        boundary.openBoundary();
        signIn(std::move(user));
    }

    // Built on first use and then kept for the whole test. It refers to preferences and its
    // lambdas read the fields when called, so a test may assign new preferences, records or hooks
    // between calls and the same service sees them.
    AppConsentService &service()
    {
        if (!m_service) {
            m_service.emplace(AppConsentService::Parts { .preferences = preferences,
                .currentUserId = [this] { return signedIn; },
                .recordConsents = [this](QList<ConsentItem> items, AccountStamp stamp) -> QCoro::Task<void> {
                    // Noted before the hook and the failure, so sent counts attempts, including
                    // those that fail.
                    sent.append({ items, stamp });
                    if (whileSending)
                        whileSending();
                    if (recordFails)
                        throw std::runtime_error("offline");
                    // Makes the lambda a coroutine, so the exception above travels in the task and
                    // is thrown where the task is awaited.
                    co_return;
                },
                .getConsents = [this]() -> QCoro::Task<QList<ConsentRecord>> {
                    if (whileSending)
                        whileSending();
                    // Copied after the hook, so a hook that changes the records changes this
                    // answer too.
                    const QList<ConsentRecord> answer = records;
                    co_return answer;
                } });
        }
        return *m_service;
    }

    QMap<QString, PrefValue> stored() const
    {
        // Tests compare the whole map, so a key left behind fails them just as a wrong value does.
        QMap<QString, PrefValue> values;
        for (const QString &key : preferences.keys())
            values.insert(key, *preferences.value(key));
        return values;
    }

    ManualAccountBoundary boundary;
    std::optional<QString> signedIn;
    prefs::MemoryPreferences preferences;
    QList<ConsentRecord> records;
    bool recordFails = false;
    std::function<void()> whileSending;
    // Read by the hook of the watching preferences in the confirmation test, not by service().
    bool switchAfterFirstWrite = false;
    QList<std::pair<QList<ConsentItem>, AccountStamp>> sent;

private:
    // Declared last so that it is destroyed first, before the preferences and the fields its
    // lambdas use.
    std::optional<AppConsentService> m_service;
};

// The full state after a consent that the server has recorded. The policy version is stored as a
// number, the recorded version as text.
const QMap<QString, PrefValue> agreedByAlice {
    { keys::agreed, PrefValue(true) },
    { keys::policyVersion, PrefValue(qint64(3)) },
    { keys::recordedVersion, PrefValue(QStringLiteral("3")) },
    { keys::userId, PrefValue(alice) },
};

TEST_F(AppConsentServiceTest, holds_consent_only_for_the_current_policy_and_user_without_a_later_refusal)
{
    struct Case
    {
        const char *name;
        QMap<QString, PrefValue> stored;
        std::optional<QString> user;
        bool consented;
    };
    // Has no recorded version: a consent counts locally even if the server has not confirmed it.
    const QMap<QString, PrefValue> agreed { { keys::agreed, PrefValue(true) },
        { keys::policyVersion, PrefValue(qint64(3)) }, { keys::userId, PrefValue(alice) } };
    // Takes the map by value, so the shared base stays unchanged from case to case.
    auto with = [](QMap<QString, PrefValue> values, const QString &key, PrefValue value) {
        values.insert(key, std::move(value));
        return values;
    };
    const QList<Case> cases {
        { "agreed by this user", agreed, alice, true },
        { "a refusal since", with(agreed, keys::declinedVersion, PrefValue(qint64(3))), alice, false },
        { "an older policy", with(agreed, keys::policyVersion, PrefValue(qint64(2))), alice, false },
        { "the flag off", with(agreed, keys::agreed, PrefValue(false)), alice, false },
        { "another user's consent", agreed, bob, false },
        { "nobody signed in", agreed, std::nullopt, false },
        { "nothing stored", {}, alice, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        preferences = prefs::MemoryPreferences(c.stored);
        signIn(c.user);
        EXPECT_EQ(test::await(service().hasAiConsent()), c.consented);
    }
}

TEST_F(AppConsentServiceTest, a_consent_is_kept_for_its_user_and_recorded_on_the_server)
{
    // A refusal from before; the comparison below holds only if the new consent removes it.
    preferences.setInt(keys::declinedVersion, 3);

    test::await(service().setAiConsent());

    EXPECT_EQ(stored(), agreedByAlice);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first[0].type, QStringLiteral("ai_processing"));
    EXPECT_EQ(sent[0].first[0].version, QStringLiteral("3"));
    EXPECT_EQ(sent[0].second.accountId, alice);
}

TEST_F(AppConsentServiceTest, a_consent_given_offline_stays_local_and_unrecorded)
{
    recordFails = true;

    // The server's failure must not come out of this call; the missing recorded version is what
    // remains of it.
    test::await(service().setAiConsent());

    EXPECT_TRUE(test::await(service().hasAiConsent()));
    EXPECT_FALSE(preferences.contains(keys::recordedVersion));
}

TEST_F(AppConsentServiceTest, a_refusal_forgets_the_consent_and_survives_sign_out)
{
    preferences = prefs::MemoryPreferences(agreedByAlice);

    test::await(service().declineAiConsent());
    // The flag is written as false, while the policy version, the recorded version and the user id
    // are removed.
    EXPECT_EQ(stored(),
        (QMap<QString, PrefValue> {
            { keys::agreed, PrefValue(false) }, { keys::declinedVersion, PrefValue(qint64(3)) } }));

    preferences.setBool(keys::onboardingShown, true);
    // Clearing drops the flag and the onboarding mark but keeps the declined version, so the
    // refusal outlives the session.
    service().clearLocal();
    EXPECT_EQ(stored(), (QMap<QString, PrefValue> { { keys::declinedVersion, PrefValue(qint64(3)) } }));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(AppConsentServiceTest, a_local_write_the_store_refuses_reaches_the_caller)
{
    preferences.setWritesFail(true);

    // Unlike a failed request, a failed local write is thrown, so a caller cannot take the choice
    // for saved.
    EXPECT_THROW(test::await(service().setAiConsent()), ConsentStorageError);
    EXPECT_THROW(test::await(service().declineAiConsent()), ConsentStorageError);
    EXPECT_THROW(service().clearLocal(), ConsentStorageError);
}

TEST_F(AppConsentServiceTest, the_sync_settles_the_local_copy_by_the_servers_records)
{
    struct Case
    {
        const char *name;
        QMap<QString, PrefValue> local;
        QList<ConsentRecord> server;
        QMap<QString, PrefValue> after;
        bool uploads;
    };
    // Differs from agreedByAlice only in the missing recorded version. With no record on the
    // server, this copy is uploaded instead of cleared.
    const QMap<QString, PrefValue> offline { { keys::agreed, PrefValue(true) },
        { keys::policyVersion, PrefValue(qint64(3)) }, { keys::userId, PrefValue(alice) } };
    const QMap<QString, PrefValue> refused { { keys::agreed, PrefValue(false) },
        { keys::declinedVersion, PrefValue(qint64(3)) } };
    // The same as Alice's recorded copy except for the user id, so only that id tells that it is
    // not hers.
    const QMap<QString, PrefValue> otherUsers { { keys::agreed, PrefValue(true) },
        { keys::policyVersion, PrefValue(qint64(3)) }, { keys::recordedVersion, PrefValue(QStringLiteral("3")) },
        { keys::userId, PrefValue(bob) } };
    // Where the server's record is revoked or of version 2, the copy ends with the flag off but
    // without a declined version: losing a consent this way is not stored as a refusal by the
    // user.
    const QList<Case> cases {
        { "a live record restores the copy", {}, { aiRecord(QStringLiteral("3")) }, agreedByAlice, false },
        { "a live record restores over another user's copy", otherUsers, { aiRecord(QStringLiteral("3")) },
            agreedByAlice, false },
        { "a refusal is kept even with a live record", refused, { aiRecord(QStringLiteral("3")) }, refused, false },
        { "a revoked record clears a recorded copy", agreedByAlice,
            { aiRecord(QStringLiteral("3"), QStringLiteral("2026-03-01T09:30:00.000Z")) },
            { { keys::agreed, PrefValue(false) } }, false },
        { "a record of an older version does not count", agreedByAlice, { aiRecord(QStringLiteral("2")) },
            { { keys::agreed, PrefValue(false) } }, false },
        { "a consent given offline is uploaded", offline, {},
            [&] {
                // A successful upload only adds the recorded version; the rest of the copy stays.
                QMap<QString, PrefValue> recorded = offline;
                recorded.insert(keys::recordedVersion, PrefValue(QStringLiteral("3")));
                return recorded;
            }(),
            true },
        { "no local consent is kept as it is", {}, {}, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        preferences = prefs::MemoryPreferences(c.local);
        records = c.server;
        // The fixture lives through all cases, so an upload from an earlier one would be counted
        // again.
        sent.clear();

        test::await(service().syncFromServer());

        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(sent.size(), c.uploads ? 1 : 0);
    }
}

TEST_F(AppConsentServiceTest, a_server_version_given_as_a_number_counts_as_the_current_one)
{
    // The version arrives as the integer 3, while the other tests use the text "3"; both must
    // match the current policy.
    records = ConsentRecord::listFromReply(QVariantList { QVariantMap {
        { QStringLiteral("type"), QStringLiteral("ai_processing") }, { QStringLiteral("version"), 3 } } });

    test::await(service().syncFromServer());

    EXPECT_TRUE(test::await(service().hasAiConsent()));
}

TEST_F(AppConsentServiceTest, a_sync_leaves_alone_what_changed_while_it_waited)
{
    // Left undisturbed, this live record would restore Alice's consent, so a sync that ignores the
    // change fails the checks below.
    records = { aiRecord(QStringLiteral("3")) };
    struct Case
    {
        const char *name;
        std::function<void()> meanwhile;
    };
    // These run inside getConsents, after the sync has started and before it has its answer.
    const QList<Case> cases {
        { "the user refused", [this] { test::await(service().declineAiConsent()); } },
        { "the copy was cleared at sign-out", [this] { service().clearLocal(); } },
        { "another account signed in", [this] { switchTo(bob); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        preferences = prefs::MemoryPreferences();
        // Undoes the switch to Bob, should the case before have made one.
        signIn(alice);
        whileSending = c.meanwhile;

        test::await(service().syncFromServer());

        // The flag may be false or absent, depending on whether the user refused or nothing was
        // written.
        EXPECT_FALSE(preferences.getBool(keys::agreed).value_or(false));
        // Catches a sync that stops halfway and leaves Alice's id behind.
        EXPECT_NE(preferences.getString(keys::userId), std::optional<QString>(alice));
    }
}

TEST_F(AppConsentServiceTest, a_confirmed_consent_is_recorded_first_and_then_kept_for_the_stamps_account)
{
    preferences.setInt(keys::declinedVersion, 3);

    // The stamp is taken before the call, and the account stays the same, so the answer is true
    // and the copy is written.
    EXPECT_TRUE(test::await(service().confirmAiConsent(boundary.captureAccount())));

    EXPECT_EQ(stored(), agreedByAlice);
    ASSERT_EQ(sent.size(), 1);
}

TEST_F(AppConsentServiceTest, a_confirmation_writes_nothing_more_once_the_account_changed)
{
    struct Case
    {
        const char *name;
        std::function<void()> meanwhile;
        // The keys left in the preferences. The user id is written first, so a run cut short after
        // it leaves no agreed flag and therefore no consent.
        QStringList written;
    };
    const QList<Case> cases {
        { "changed before the server answered", [this] { whileSending = [this] { switchTo(bob); }; }, {} },
        { "changed between two writes", [this] { switchAfterFirstWrite = true; }, { keys::userId } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        preferences = prefs::MemoryPreferences();
        signIn(alice);
        whileSending = nullptr;
        switchAfterFirstWrite = false;
        // Only arms the switch. The account changes later, during the request or after a write, so
        // the stamp below is still Alice's.
        c.meanwhile();
        const AccountStamp stamp = boundary.captureAccount();
        // The fixture's service writes straight to preferences; a separate one is needed here so
        // that the hook runs between writes.
        WatchingPreferences watching(preferences, [this] {
            // The hook runs after each change, but a service that stops at the first switch makes
            // no second one.
            if (switchAfterFirstWrite)
                switchTo(bob);
        });
        AppConsentService confirming({ .preferences = watching,
            .currentUserId = [this] { return signedIn; },
            .recordConsents = [this](QList<ConsentItem>, AccountStamp) -> QCoro::Task<void> {
                if (whileSending)
                    whileSending();
                co_return;
            },
            .getConsents = []() -> QCoro::Task<QList<ConsentRecord>> { co_return {}; } });

        EXPECT_FALSE(test::await(confirming.confirmAiConsent(stamp)));

        EXPECT_EQ(preferences.keys(), c.written);
    }
}

TEST_F(AppConsentServiceTest, a_failed_record_on_the_server_reaches_the_confirmation_and_writes_nothing)
{
    recordFails = true;

    // Here the server comes first and its exception passes through unchanged, whereas setAiConsent
    // keeps the consent locally and hides the failure.
    EXPECT_THROW(test::await(service().confirmAiConsent(boundary.captureAccount())), std::runtime_error);
    EXPECT_TRUE(preferences.keys().isEmpty());
}

} // namespace
} // namespace tavoni
