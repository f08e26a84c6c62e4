/*
 * Checks how lectures are followed and loaded: who keeps the streams from the device open, when
 * they end, and how overlapping loads share one request. Following hands back a stop function, and
 * the streams last until the last follower has stopped, while sets already published stay in the
 * state. A set written straight to the repository serves as the probe: it appears in the state if
 * a stream is open and stays out if none is.
 */
#include "tests/app/providers/quiz/quiz_notifier_fixture.h"

#include <QEvent>

#include <atomic>
#include <future>

namespace tavoni {
namespace {

using fakebackend::Reply;
using test::await;
using test::spinUntil;

/// Counts the streams made under the notifier: each is made as its child, and it has no others.
class StreamCount : public QObject
{
public:
    // Returns false so that the event still reaches the notifier; this object only counts.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            ++made;
        return false;
    }
    int made = 0;
};

class QuizFollowsTest : public test::QuizNotifierTest
{
protected:
    /// A set the server does not know, stored on the device as if just generated.
    void storeDeviceSet(const QString &id)
    {
        QuizSession set;
        set.id = id;
        set.lectureId = lecture;
        set.title = QStringLiteral("OX 퀴즈 #9");
        set.quizType = QStringLiteral("ox");
        set.createdAt = time::Instant::fromSeconds(1'900'000'000);
        repository.saveSession(set, [] { return true; });
    }

    /// Starts a load of the lecture without waiting for it; `done` is set when it ended.
    void startLoading(bool *done)
    {
        // The coroutine gets its values as parameters, not captures, because the lambda is a
        // temporary that may be gone once the coroutine resumes. The notifier and the flag are not
        // copied, so they must outlive the load.
        async::spawn(
            [](QuizNotifier &quiz, QString lectureId, bool *done) -> QCoro::Task<void> {
                QCoro::Task<void> loading = quiz.loadSessions(lectureId);
                co_await std::move(loading);
                *done = true;
            }(quiz(), lecture, done),
            QStringLiteral("[test] "));
    }
};

TEST_F(QuizFollowsTest, TwoFollowersSubscribeOnceAndOnlyTheLastStopEndsTheStreamsKeepingTheSets)
{
    StreamCount streams;
    // Installed before the lecture is opened, since streams made earlier would be missed.
    quiz().installEventFilter(&streams);
    const std::function<void()> first = opened(lecture);
    const std::function<void()> second = quiz().follow(lecture);
    // The load subscribed the followed lecture again: its three streams, twice. The second follower adds none.
    EXPECT_EQ(streams.made, 6);

    first();
    // The repeated call must not use up the second follower's share, or the streams would end
    // here.
    first();
    storeDeviceSet(QStringLiteral("quiz_1"));
    EXPECT_TRUE(spinUntil([&] { return setIdsOf(lecture).contains(QStringLiteral("quiz_1")); }))
        << "a stop called twice counted twice and ended the streams of the follower left";

    second();
    storeDeviceSet(QStringLiteral("quiz_2"));
    // That something does not arrive cannot be waited for, so pending events are run to give a
    // late publish its chance before the check.
    test::drainEvents();
    EXPECT_EQ(setIdsOf(lecture),
        (QStringList {
            QStringLiteral("qs_81"), QStringLiteral("qs_82"), QStringLiteral("qs_84"), QStringLiteral("quiz_1") }));
    EXPECT_EQ(streams.made, 6);
}

TEST_F(QuizFollowsTest, ARebuildStartsEmptyAndSubscribesAgainOnlyTheLecturesStillFollowed)
{
    const std::function<void()> stop = opened(lecture);
    const std::function<void()> sample = quiz().follow(QStringLiteral("sample_lecture"));
    ASSERT_TRUE(spinUntil([&] { return !setIdsOf(QStringLiteral("sample_lecture")).isEmpty(); }));
    // Stopping leaves the sample's sets in the state, so their absence after the rebuild shows
    // that they were dropped and not subscribed again.
    sample();

    quiz().rebuild();
    // Read right after the rebuild, before events run and the renewed streams can deliver
    // anything.
    EXPECT_EQ(state(), QuizState {});
    EXPECT_TRUE(spinUntil([&] { return setIdsOf(lecture).size() == 3; }));
    EXPECT_EQ(state().wrongAnswers.size(), 1);
    EXPECT_EQ(state().selfCheckAttemptsFor(lecture).size(), 2);
    EXPECT_TRUE(setIdsOf(QStringLiteral("sample_lecture")).isEmpty());
}

TEST_F(QuizFollowsTest, ASecondLoadWhileOneRunsJoinsItAndAsksTheServerOnce)
{
    // The handler blocks while the test keeps running its event loop, so the two are on different
    // threads and the flag has to be atomic.
    std::atomic<bool> arrived = false;
    std::promise<void> release;
    // A shared future can be copied along with the stored handler and waited on more than once.
    // The later third load passes it at once, as it is already released.
    const std::shared_future<void> released = release.get_future().share();
    server.backend.on("GET", "/api/v1/lectures/L1/quizzes", [&, released](const fakebackend::RecordedRequest &) {
        arrived = true;
        released.wait();
        return Reply::json(200, R"({"sessions":)" + routes.setListJson(server.user, "L1") + "}");
    });

    bool firstDone = false;
    bool secondDone = false;
    startLoading(&firstDone);
    // Makes sure the first request is under way, so that the second load really overlaps it.
    ASSERT_TRUE(spinUntil([&] { return arrived.load(); }));
    startLoading(&secondDone);
    test::drainEvents();
    EXPECT_FALSE(secondDone) << "the second load ended before the running one";
    release.set_value();
    ASSERT_TRUE(spinUntil([&] { return firstDone && secondDone; }));
    EXPECT_EQ(requestsTo("GET", "/api/v1/lectures/L1/quizzes"), 1u);
    EXPECT_EQ(setIdsOf(lecture).size(), 3);

    // Joining applies only to a running load: once that has ended, a new one asks the server again
    // and the count goes to 2.
    await(quiz().loadSessions(lecture));
    EXPECT_EQ(requestsTo("GET", "/api/v1/lectures/L1/quizzes"), 2u);
}

TEST_F(QuizFollowsTest, ALoadOfALectureNobodyFollowsPublishesItWithoutFollowingIt)
{
    await(quiz().loadSessions(lecture));
    EXPECT_EQ(setIdsOf(lecture).size(), 3);
    EXPECT_EQ(state().wrongAnswers.size(), 1);
    EXPECT_EQ(state().selfCheckAttemptsFor(lecture).size(), 2);

    storeDeviceSet(QStringLiteral("quiz_1"));
    test::drainEvents();
    EXPECT_FALSE(setIdsOf(lecture).contains(QStringLiteral("quiz_1")));
}

} // namespace
} // namespace tavoni
