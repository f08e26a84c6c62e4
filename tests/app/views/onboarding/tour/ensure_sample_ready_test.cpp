/*
 * Checks how the tutorial waits for its sample lecture: install it if needed, then look for it in
 * the lecture list until it shows or time runs out. ScriptedLectureList stands behind the real
 * list notifier, and `installed` scripts the install checks. run() starts the wait and moves time
 * in 10 ms steps, calling back before each one so a test can change the list or drop the container
 * midway. Log lines land in `lines`, which tells apart the reasons for giving up.
 */
#include "app/providers/lecture_list_provider.h"
#include "app/views/onboarding/tour/ensure_sample_ready.h"
#include "platform/async/future.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "tests/doubles/manual_timers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

Lecture lectureWithId(const QString &id)
{
    Lecture lecture;
    lecture.id = id;
    return lecture;
}

/// A lecture list whose contents the test sets; a change is composed after the list's usual quiet time.
class ScriptedLectureList
{
public:
    state::Overrides overrides()
    {
        // The factory and its lambdas keep `this`, so the scripted list must outlive every
        // container built from these overrides.
        return state::Overrides().install(lectureListProvider, [this](state::Ref &) {
            ChangeSource source = [this](QObject *, std::function<void()> changed, auto) { m_changed = changed; };
            return new LectureListNotifier(
                { source }, async::timers(),
                [this]() -> QCoro::Task<QList<Lecture>> {
                    // A copy: g++ 12 moves a member named in co_return.
                    const QList<Lecture> now = lectures;
                    co_return now;
                },
                []() -> QCoro::Task<void> { co_return; });
        });
    }

    void show(QList<Lecture> now)
    {
        lectures = std::move(now);
        // Empty until a container has built the notifier and it has handed over its callback;
        // before that the new contents are simply there for the first read.
        if (m_changed)
            m_changed();
    }

    QList<Lecture> lectures { lectureWithId("lec-1") };

private:
    std::function<void()> m_changed;
};

class EnsureSampleReadyTest : public ::testing::Test
{
protected:
    EnsureSampleReadyTest()
    {
        // The log sink is shared by the whole process and this one holds `this`, so the destructor
        // has to take it out again.
        log::setSink([this](const QString &line) { lines << line; });
    }
    ~EnsureSampleReadyTest() override { log::setSink({}); }

    // `now` is the answer before any install has run and `afterInstall` the one after it. The
    // switch hangs on `installs`, which the whole test shares, so a later run in the same test
    // starts with the second answer unless the counter is reset.
    SampleInstallChecks installed(bool now, bool afterInstall = true)
    {
        return { .isInstalled = [this, now, afterInstall] { return installs > 0 ? afterInstall : now; },
            .ensureInstalled = [this]() -> QCoro::Task<void> {
                ++installs;
                co_return;
            } };
    }

    struct Answer
    {
        bool ready = false;
        // Time on the fixture's clock, not since the start of the run; a test that runs more than
        // once subtracts its own start.
        async::Micros at {};
    };

    /// Runs the wait on hand-moved time, calling `at` every 10 ms with the time passed, and tells what it answered
    /// and when.
    Answer run(SampleInstallChecks checks, std::function<void(async::Micros)> at = {})
    {
        async::Future<bool> answer = async::toFuture(ensureSampleReadyForTutorial(run_.get(), std::move(checks)));
        const async::Micros start = time.elapsed();
        // The limit of 10 s is hand-moved time, well past the three seconds the wait may take, and
        // keeps a wait that never ends from hanging the test.
        while (!answer.isFinished() && time.elapsed() - start < 10s) {
            if (at)
                at(time.elapsed());
            time.advance(10ms);
        }
        return { answer.result(), time.elapsed() };
    }

    async::ManualTime time;
    ScriptedLectureList list;
    // Declared after `list`, so the container is destroyed before the list its notifier reads
    // from.
    std::unique_ptr<state::Container> run_ = std::make_unique<state::Container>(list.overrides());
    int installs = 0;
    QStringList lines;
};

TEST_F(EnsureSampleReadyTest, TheListIsLookedAtEvery200MsForThreeSeconds)
{
    struct Case
    {
        std::optional<async::Micros> sampleShownAt;
        bool ready;
        // A change shows 80 ms later and is noticed at the next look, a multiple of 200 ms: made
        // at 1,050 it is listed at 1,130 and found at 1,200. Made at 2,900 it is listed at 2,980,
        // in time for the last look at 3,000; made at 3,000 it comes too late.
        async::Micros answeredAt;
    };
    // Zero: listed from the start; else a change that shows in the list 80 ms after it was made.
    const Case cases[] = {
        { 0ms, true, 0ms },
        { 1050ms, true, 1200ms },
        { 2900ms, true, 3000ms },
        { 3000ms, false, 3000ms },
        { std::nullopt, false, 3000ms },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sampleShownAt ? c.sampleShownAt->count() : -1);
        run_ = std::make_unique<state::Container>(list.overrides());
        // Set directly and not through show(), because the stored callback may still belong to the
        // container of the case before.
        list.lectures = { lectureWithId("lec-1") };
        if (c.sampleShownAt == 0ms)
            list.lectures.append(lectureWithId("sample_lecture"));
        const async::Micros start = time.elapsed();
        bool shown = false;
        const Answer answer = run(installed(true), [&](async::Micros now) {
            // `shown` lets the change happen once; repeating it every 10 ms would keep restarting
            // the list's quiet time.
            if (!shown && c.sampleShownAt && now - start >= *c.sampleShownAt) {
                shown = true;
                list.show({ lectureWithId("lec-1"), lectureWithId("sample_lecture") });
            }
        });
        EXPECT_EQ(answer.ready, c.ready);
        EXPECT_EQ(answer.at - start, c.answeredAt);
    }
    // One line for each of the two cases that run out of time, and none for those that succeed.
    EXPECT_EQ(lines.count("[튜토리얼] 샘플이 아직 목록에 없다 — 코스를 미룬다"), 2);
}

TEST_F(EnsureSampleReadyTest, AMissingSampleIsInstalledFirst)
{
    // The sample is listed from the start, so only the install check can make a difference here.
    list.lectures = { lectureWithId("sample_lecture") };
    EXPECT_TRUE(run(installed(false)).ready);
    EXPECT_EQ(installs, 1);

    EXPECT_TRUE(run(installed(true)).ready);
    EXPECT_EQ(installs, 1) << "an installed sample is not installed again";
}

TEST_F(EnsureSampleReadyTest, AnInstallThatLeavesNoSampleOrFailsGivesUpAtOnce)
{
    list.lectures = { lectureWithId("sample_lecture") };
    // The sample is in the list, yet the check still says it is not installed after the install,
    // and that alone ends the run with its own log line.
    const Answer none = run(installed(false, false));
    EXPECT_FALSE(none.ready);
    EXPECT_EQ(lines, QStringList { "[튜토리얼] 샘플 강의가 아직 없어 코스를 미룬다" });

    lines.clear();
    // Without this the counter left by the run above would make isInstalled answer true, and the
    // failing install would never be called.
    installs = 0;
    SampleInstallChecks failing = installed(false);
    // The body has no co_ keyword, so this is a plain function: it throws at the call itself,
    // before there is any task to await.
    failing.ensureInstalled = []() -> QCoro::Task<void> { throw std::runtime_error("disk full"); };
    const Answer failed = run(failing);
    EXPECT_FALSE(failed.ready);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("[튜토리얼] 샘플 강의 확인 실패: ")) << lines[0].toStdString();
}

TEST_F(EnsureSampleReadyTest, ARunThatGoesAwayEndsTheWait)
{
    const Answer answer = run(installed(true), [this](async::Micros now) {
        // The wait was given a bare pointer to this container, so it has to notice that it is gone
        // before the next look at the list. It must also end early, not sit out the three seconds.
        if (now >= 500ms)
            run_.reset();
    });
    EXPECT_FALSE(answer.ready);
    EXPECT_LT(answer.at, 1s);
}

} // namespace
} // namespace tavoni
