/*
 * Checks that chat sends and quiz answers count for the sample lecture alone, and that a reader of
 * the tour state hears of a new count at once. The counters are written through one provider and
 * the state is read through another, both in a container set up by the onboarding installer, so
 * the tests also cover the link between the two.
 */
#include "app/models/sample_lecture_id.h"
#include "app/providers/intro_tour_notifier.h"
#include "app/startup/onboarding_install.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"
#include "tests/doubles/memory_preferences.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavoni {
namespace {

/// The counters as the chat and the quiz reach them in a run: through the provider the composition installs.
class IntroTourNotifierTest : public ::testing::Test
{
protected:
    // Runs for the fixture's container and again for each table case; the same preferences object
    // is handed in each time.
    state::Overrides runOverrides()
    {
        state::Overrides overrides;
        installOnboardingServices(overrides, preferences);
        return overrides;
    }

    // The order matters: runOverrides() uses the preferences to build the container, and both
    // references are read from that container.
    prefs::MemoryPreferences preferences;
    state::Container container { runOverrides() };
    IntroTourCounters &counters = *container.read(introTourCountersProvider)->get();
    IntroTourNotifier &tour = *container.read(introTourProvider);
};

TEST_F(IntroTourNotifierTest, only_the_sample_lecture_moves_the_counts)
{
    using Record = std::function<void(IntroTourCounters &)>;
    const struct
    {
        const char *what;
        std::vector<Record> records;
        IntroTourState expected;
    } cases[] = {
        { "a question on the sample lecture", { [](IntroTourCounters &c) { c.recordChatSend(kSampleLectureId); } },
            { 1, 0 } },
        { "two answers on the sample lecture leave the chat count alone",
            { [](IntroTourCounters &c) { c.recordQuizAnswer(kSampleLectureId); },
                [](IntroTourCounters &c) { c.recordQuizAnswer(kSampleLectureId); } },
            { 0, 2 } },
        { "the user's own lecture",
            { [](IntroTourCounters &c) { c.recordChatSend(QStringLiteral("lecture-1")); },
                [](IntroTourCounters &c) { c.recordQuizAnswer(QStringLiteral("lecture-1")); } },
            { 0, 0 } },
        { "an empty id", { [](IntroTourCounters &c) { c.recordChatSend(QString()); } }, { 0, 0 } },
    };
    for (const auto &testCase : cases) {
        // A new container per case starts the counts at zero, so the expected values are exact
        // totals.
        state::Container fresh(runOverrides());
        IntroTourCounters &run = *fresh.read(introTourCountersProvider)->get();
        for (const Record &record : testCase.records)
            record(run);
        // The tour is first read after the recording here, so it must show counts made before that
        // read.
        const IntroTourState state = fresh.read(introTourProvider)->state();
        EXPECT_EQ(state.chatSends, testCase.expected.chatSends) << testCase.what;
        EXPECT_EQ(state.quizAnswers, testCase.expected.quizAnswers) << testCase.what;
    }
}

TEST_F(IntroTourNotifierTest, a_reader_sees_each_count_the_moment_it_is_recorded)
{
    QList<int> heard;
    // The slot stores the count as it stands during the signal. The quiz answer on another lecture
    // adds no entry, which leaves 1 and 2.
    QObject::connect(&tour, &IntroTourNotifier::stateChanged, [&] { heard.append(tour.state().chatSends); });

    counters.recordChatSend(kSampleLectureId);
    counters.recordQuizAnswer(QStringLiteral("lecture-1"));
    counters.recordChatSend(kSampleLectureId);

    EXPECT_EQ(heard, QList<int>({ 1, 2 }));
}

} // namespace
} // namespace tavoni
