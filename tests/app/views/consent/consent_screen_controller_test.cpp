/*
 * Runs the consent screen's controller against callbacks that answer from the fixture's fields,
 * and checks what it sends, shows and records. start() hands over the callbacks, and they read the
 * fields when they are called, so a test scripts the next answer by assigning a field. Setting
 * held parks gated calls in gate(), which lets a test change the user or the outcome between a
 * request and its answer. The usual order is to set fields, start(), spin until ready, mark the
 * rows, submit and then read the logs. Flags such as loadFails and sendFailure stay in force until
 * the test clears them.
 */
#include "app/views/consent/consent_screen_controller.h"
#include "platform/http/request_failure.h"
#include "tests/support/event_loop.h"

#include <qcoro/qcorotimer.h>

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

const QString alice = QStringLiteral("alice");
const QString bob = QStringLiteral("bob");

// The answer a send gets once the account is gone: status 410 with the code ACCOUNT_GONE in the
// body, wrapped as a BadResponse failure.
http::RequestFailure accountGone()
{
    http::Response response;
    response.status = 410;
    response.body = QVariantMap { { QStringLiteral("error"), QStringLiteral("ACCOUNT_GONE") } };
    return http::RequestFailure(http::RequestFailure::Kind::BadResponse, QStringLiteral("410"), response);
}

/// The consent screen's flow over a scripted backend and sign-in state; each wait of the backend can be held open
/// by the test, so an account can change while it waits.
class ConsentScreenControllerTest : public ::testing::Test
{
protected:
    // Every callback captures the fixture, not a copy of its values, so changing user or pending
    // after this call changes what the controller sees next.
    void start()
    {
        screen->start({
            .currentUserId = [this] { return user; },
            .pendingConsents = [this] { return pending; },
            .legalVersions = [this]() -> QCoro::Task<QMap<QString, QString>> {
                // The gate comes before the read, so a held call answers with the versions as they
                // stand when it is let go.
                co_await gate();
                // A copy: returning the member itself would move from it.
                const QMap<QString, QString> answer = versions;
                co_return answer;
            },
            .requiredReconsents = [this]() -> QCoro::Task<QStringList> {
                // Not gated: holding the backend stops the versions, the records and the sends,
                // but not this question.
                const QStringList answer = required;
                co_return answer;
            },
            .consentRecords = [this]() -> QCoro::Task<QList<ConsentRecord>> {
                co_await gate();
                // Checked after the gate, so a test can turn a load that is already held into a
                // failing one.
                if (loadFails)
                    throw std::runtime_error("offline");
                const QList<ConsentRecord> answer = records;
                co_return answer;
            },
            .recordConsents = [this](QList<ConsentItem> items, bool age) -> QCoro::Task<void> {
                // Logged before the gate and the failure check, so a send counts even while it is
                // held or when it ends in an error.
                sent.append({ items, age });
                co_await gate();
                // The stored exception can be rethrown any number of times, so every send fails
                // until the test resets sendFailure.
                if (sendFailure)
                    std::rethrow_exception(sendFailure);
            },
            .markConsentSatisfied = [this] { ++satisfied; },
            .askSurvey = [this]() -> QCoro::Task<QString> {
                ++surveys;
                const QString answer = surveyAnswer;
                co_return answer;
            },
            .recordSurvey = [this](QString owner, QString answer) { surveyRecorded.append(owner + ':' + answer); },
            .showMessage = [this](QString message) { messages.append(message); },
            .logoutBecauseAccountGone = [this] { ++accountGoneSignOuts; },
            .logoutWithUnsentCheck = [this]() -> QCoro::Task<bool> { co_return signOutRuns; },
            .push = [this](QString location) { pushed.append(location); },
            .followAccount = [this](std::function<void()> changed) { accountChanged = std::move(changed); },
        });
    }

    // Holds the caller while `held` is set, until the test lets it go.
    QCoro::Task<void> gate()
    {
        if (!held)
            co_return;
        // Counted once per held caller and not once per pause, so waiting == 1 means that one call
        // is parked here. A caller that finds held unset is not counted at all.
        ++waiting;
        // Clearing held wakes nobody by itself; the parked caller notices within about 5 ms, at
        // its next poll.
        while (held) {
            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await std::move(pause);
        }
        --waiting;
    }

    /// A fresh screen, as after the route was built again.
    void renew() { screen = std::make_unique<ConsentScreenController>(); }

    bool ready() const { return screen->state() == ConsentScreenState::ready; }
    // The assertion also proves that all the marks together make the form sendable, which needs a
    // version for each owed type.
    void markAll()
    {
        screen->setAll(true);
        ASSERT_TRUE(screen->canSubmit());
    }
    // Returns once submitting() is false again, whether the send succeeded or failed, so the
    // caller reads the outcome from the logs.
    void submitAndSettle()
    {
        screen->submit();
        test::spinUntil([this] { return !screen->submitting(); });
    }

    std::optional<QString> user = alice;
    QStringList pending { "terms", "privacy" };
    QStringList required;
    QMap<QString, QString> versions { { "terms", "3" }, { "privacy", "2" } };
    // One earlier record makes alice an existing member by default; tests that need a new member
    // clear this list.
    QList<ConsentRecord> records { { "terms", "1", std::nullopt } };
    QString surveyAnswer = QStringLiteral("search");
    std::exception_ptr sendFailure;
    bool held = false;
    int waiting = 0;
    bool signOutRuns = true;
    bool loadFails = false;

    // One entry per send: the consent items and the age flag that went with them.
    QList<std::pair<QList<ConsentItem>, bool>> sent;
    int satisfied = 0;
    int surveys = 0;
    QStringList surveyRecorded;
    QStringList messages;
    int accountGoneSignOuts = 0;
    QStringList pushed;
    // Filled when the controller asks to follow the account. Calling it plays an account change,
    // so start() must have run first, since calling an empty std::function throws.
    std::function<void()> accountChanged;
    // Declared last so that it is destroyed first, while the fields its callbacks reach through
    // the fixture still exist.
    std::unique_ptr<ConsentScreenController> screen = std::make_unique<ConsentScreenController>();
};

TEST_F(ConsentScreenControllerTest, the_body_carries_the_age_flag_only_for_a_new_member_who_confirmed_it)
{
    struct Case
    {
        const char *name;
        QList<ConsentRecord> records;
        // Serves as two expectations, since a new member is exactly the one whose send carries the
        // age flag here.
        bool age;
        QStringList surveyRecorded;
    };
    // A single record is enough to count as an existing member, even one for version 0 of privacy
    // while version 2 is current.
    const QList<Case> cases {
        { "an existing member", { { "privacy", "0", std::nullopt } }, false, {} },
        { "a new member", {}, true, { "alice:search" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        records = c.records;
        sent.clear();
        surveyRecorded.clear();
        // A controller per case keeps the marks and survey answer of one case out of the next.
        renew();
        start();
        ASSERT_TRUE(test::spinUntil([this] { return ready(); }));
        EXPECT_EQ(screen->newMember(), c.age);
        markAll();

        submitAndSettle();

        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].second, c.age);
        // The items follow the order of pending, and each version comes from the versions map, so
        // terms goes out with 3.
        ASSERT_EQ(sent[0].first.size(), 2);
        EXPECT_EQ(sent[0].first[0].type, QStringLiteral("terms"));
        EXPECT_EQ(sent[0].first[0].version, QStringLiteral("3"));
        EXPECT_EQ(sent[0].first[1].type, QStringLiteral("privacy"));
        EXPECT_EQ(surveyRecorded, c.surveyRecorded);
        EXPECT_EQ(satisfied, 1);
        // The counter adds up over the cases, so it goes back to 0 for the next one.
        satisfied = 0;
    }
}

TEST_F(ConsentScreenControllerTest, nothing_owed_at_all_satisfies_the_consent_without_rows)
{
    pending.clear();
    start();

    // Waits for the satisfied call and not for ready(), because with nothing owed the state stays
    // at loading.
    ASSERT_TRUE(test::spinUntil([this] { return satisfied == 1; }));
    EXPECT_EQ(screen->rows()->rowCount(), 0);
    EXPECT_EQ(screen->state(), ConsentScreenState::loading);
}

TEST_F(ConsentScreenControllerTest, owed_types_asked_of_the_server_become_the_rows)
{
    pending.clear();
    // With no pending types on the device, the server's list is used. The repeated terms gives one
    // row, and terms comes before youth although the server named youth first.
    required = { "youth", "terms", "terms" };
    versions.insert("youth", "1");
    start();

    ASSERT_TRUE(test::spinUntil([this] { return ready(); }));
    EXPECT_EQ(screen->marks().pending, QStringList({ "terms", "youth" }));
    EXPECT_EQ(screen->rows()->rowCount(), 2);
}

TEST_F(ConsentScreenControllerTest, a_type_without_a_version_keeps_sending_disabled)
{
    versions.remove("privacy");
    start();
    ASSERT_TRUE(test::spinUntil([this] { return ready(); }));

    screen->setAll(true);

    // Both marks are set, yet sending stays off: a mark without a version to agree to is not
    // enough.
    EXPECT_TRUE(screen->allChecked());
    EXPECT_FALSE(screen->canSubmit());
}

TEST_F(ConsentScreenControllerTest, a_new_member_answers_the_survey_once_and_it_is_recorded_only_after_success)
{
    records.clear();
    sendFailure = std::make_exception_ptr(std::runtime_error("offline"));
    start();
    ASSERT_TRUE(test::spinUntil([this] { return ready(); }));
    markAll();

    submitAndSettle();
    EXPECT_EQ(messages, QStringList({ ConsentScreenController::submitFailedMessage }));
    EXPECT_TRUE(surveyRecorded.isEmpty());
    // The marks outlive a failed send, so the second submit below needs no new marking.
    EXPECT_TRUE(screen->canSubmit());

    sendFailure = nullptr;
    submitAndSettle();

    // Two sends, one survey: the answer is reused on the second attempt and recorded once, after
    // the send that succeeded.
    EXPECT_EQ(surveys, 1);
    EXPECT_EQ(surveyRecorded, QStringList({ "alice:search" }));
    EXPECT_EQ(satisfied, 1);
}

TEST_F(ConsentScreenControllerTest, an_account_gone_answer_says_so_every_time_and_signs_out_once)
{
    sendFailure = std::make_exception_ptr(accountGone());
    start();
    ASSERT_TRUE(test::spinUntil([this] { return ready(); }));
    markAll();

    submitAndSettle();
    submitAndSettle();

    // Two submits give two messages but one sign-out, and the consent does not count as satisfied.
    EXPECT_EQ(messages,
        QStringList({ ConsentScreenController::accountGoneMessage, ConsentScreenController::accountGoneMessage }));
    EXPECT_EQ(accountGoneSignOuts, 1);
    EXPECT_TRUE(screen->leaving());
    EXPECT_EQ(satisfied, 0);
}

TEST_F(ConsentScreenControllerTest, a_late_result_after_an_account_change_is_dropped_without_a_word)
{
    struct Case
    {
        const char *name;
        bool whileSending;
        bool fails;
    };
    const QList<Case> cases {
        { "a load", false, false },
        { "a failing load", false, true },
        { "a send", true, false },
        { "a failing send", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user = alice;
        satisfied = 0;
        messages.clear();
        surveyRecorded.clear();
        records.clear();
        loadFails = false;
        sendFailure = nullptr;
        renew();
        if (c.whileSending) {
            start();
            ASSERT_TRUE(test::spinUntil([this] { return ready(); }));
            markAll();
        }
        // Set only now, so that in the sending cases the load above has already passed the gate
        // and the send is what gets held.
        held = true;
        if (c.whileSending)
            screen->submit();
        else
            start();
        ASSERT_TRUE(test::spinUntil([this] { return waiting == 1; }));

        // Changed without calling accountChanged, so the controller can learn of it only by asking
        // for the current user again.
        user = bob;
        if (c.fails) {
            loadFails = true;
            sendFailure = std::make_exception_ptr(std::runtime_error("late"));
        }
        held = false;
        // The count drops just before the held call resumes its caller, so the events are drained
        // as well to let the controller deal with the late result.
        test::spinUntil([this] { return waiting == 0; });
        test::drainEvents();

        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(satisfied, 0);
        EXPECT_TRUE(surveyRecorded.isEmpty());
        // The state stays where it was when the call was held: ready for a send, loading for a
        // load, even when that load failed.
        EXPECT_EQ(screen->state(), c.whileSending ? ConsentScreenState::ready : ConsentScreenState::loading);
    }
}

TEST_F(ConsentScreenControllerTest, another_account_starts_the_screen_afresh)
{
    records.clear();
    start();
    ASSERT_TRUE(test::spinUntil([this] { return ready(); }));
    markAll();
    ASSERT_TRUE(screen->newMember());

    user = bob;
    // Bob has a record where alice had none, so newMember() turning false shows that the records
    // were loaded again for him.
    records = { { "terms", "1", std::nullopt } };
    accountChanged();

    ASSERT_TRUE(test::spinUntil([this] { return ready(); }));
    EXPECT_FALSE(screen->newMember());
    EXPECT_FALSE(screen->allChecked());
}

TEST_F(ConsentScreenControllerTest, a_failed_load_shows_the_error_until_a_retry_succeeds)
{
    loadFails = true;
    start();
    ASSERT_TRUE(test::spinUntil([this] { return screen->state() == ConsentScreenState::failed; }));

    loadFails = false;
    screen->retry();

    ASSERT_TRUE(test::spinUntil([this] { return ready(); }));
    EXPECT_EQ(screen->rows()->rowCount(), 2);
}

TEST_F(ConsentScreenControllerTest, back_to_login_signs_out_once_and_can_be_tried_again_after_waiting)
{
    signOutRuns = false;
    start();

    // Called without waiting for the load, so leaving works while the screen is still loading.
    screen->backToLogin();
    // A sign-out that answers false clears leaving() again, which is what allows the second
    // attempt.
    test::spinUntil([this] { return !screen->leaving(); });
    EXPECT_FALSE(screen->leaving());

    signOutRuns = true;
    screen->backToLogin();
    test::drainEvents();
    EXPECT_TRUE(screen->leaving());
}

TEST_F(ConsentScreenControllerTest, a_rows_view_button_opens_its_document)
{
    start();

    // Needs no finished load either; the type is appended to /legal/ to give the location.
    screen->openDocument(QStringLiteral("privacy"));

    EXPECT_EQ(pushed, QStringList({ "/legal/privacy" }));
}

} // namespace
} // namespace tavoni
