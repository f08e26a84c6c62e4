/*
 * Drives the navigation notifiers through sequences of calls and checks the state they hold after
 * each one: the view of each lecture, and the pending jump to a section or a note. A jump request
 * gets a growing nonce and stays pending until that nonce is consumed, its lecture is discarded or
 * a newer request replaces it. The first tests work on bare notifiers; the last one reaches them
 * through a container and the services that reset them. The tables of steps act on one shared
 * notifier, so their rows depend on their order.
 */
#include <gtest/gtest.h>

#include "app/providers/navigation_services.h"
#include "app/providers/navigation_state.h"
#include "platform/state/container.h"

#include <QSignalSpy>

#include <functional>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");
// A second lecture, used to show that calls for one leave the other's state or request alone.
const QString other = QStringLiteral("L2");

// The part of a lecture's view that the steps compare. Rows that leave out the last field expect
// the chat tab.
struct View
{
    ReadTab readTab;
    bool onStudy;
    bool tocOpen;
    StudySubTab studySub = StudySubTab::chat;
};

void expectView(const LectureViewState &state, const View &view)
{
    EXPECT_EQ(state.readTab, view.readTab);
    EXPECT_EQ(state.onStudy, view.onStudy);
    EXPECT_EQ(state.tocOpen, view.tocOpen);
    EXPECT_EQ(state.studySub, view.studySub);
}

// Each step is applied to the state left by the one before; the table of contents never shows over the glance or
// the study side, and what closed it keeps it closed.
TEST(NavigationNotifierTest, TheTableOfContentsOnlyStaysOpenOverAReadingTabOtherThanTheGlance)
{
    NavigationNotifier navigation;
    // A lecture nobody has touched reads as the glance on the reading side with the table of
    // contents closed.
    expectView(navigation.state().forLecture(lecture), { ReadTab::glance, false, false });

    struct Step
    {
        const char *what;
        std::function<void()> act;
        View expected;
    };
    // Expected values carry over from row to row: the quiz tab chosen in the first row is still
    // expected while reading tabs change, until "study tab only" sets chat. That row also shows
    // that choosing a study tab this way does not switch to the study side. Moving or removing a
    // row changes what the later ones must expect.
    const Step steps[] = {
        { "study side first", [&] { navigation.selectStudy(lecture, StudySubTab::quiz); },
            { ReadTab::glance, true, false, StudySubTab::quiz } },
        { "toc on the glance only leaves the study side", [&] { navigation.openToc(lecture); },
            { ReadTab::glance, false, false, StudySubTab::quiz } },
        { "notes", [&] { navigation.selectRead(lecture, ReadTab::notes); },
            { ReadTab::notes, false, false, StudySubTab::quiz } },
        { "toc on the notes", [&] { navigation.openToc(lecture); },
            { ReadTab::notes, false, true, StudySubTab::quiz } },
        { "script keeps it", [&] { navigation.selectRead(lecture, ReadTab::script); },
            { ReadTab::script, false, true, StudySubTab::quiz } },
        { "study tab only", [&] { navigation.setStudySubOnly(lecture, StudySubTab::chat); },
            { ReadTab::script, false, true } },
        { "glance closes it", [&] { navigation.selectRead(lecture, ReadTab::glance); },
            { ReadTab::glance, false, false } },
        { "back on the notes it stays closed", [&] { navigation.selectRead(lecture, ReadTab::notes); },
            { ReadTab::notes, false, false } },
        { "open again", [&] { navigation.openToc(lecture); }, { ReadTab::notes, false, true } },
        { "the study side closes it", [&] { navigation.selectStudy(lecture, StudySubTab::chat); },
            { ReadTab::notes, true, false } },
        { "back on the reading side it stays closed", [&] { navigation.selectRead(lecture, ReadTab::notes); },
            { ReadTab::notes, false, false } },
        { "open, then closed by hand",
            [&] {
                // Both calls share one step because the open state between them is already checked
                // by earlier rows; what counts here is that closing by hand undoes it.
                navigation.openToc(lecture);
                navigation.closeToc(lecture);
            },
            { ReadTab::notes, false, false } },
    };
    for (const Step &step : steps) {
        // Adds the row's name to a failure, since the checks inside expectView are the same lines
        // for each row.
        SCOPED_TRACE(step.what);
        step.act();
        expectView(navigation.state().forLecture(lecture), step.expected);
    }
    // All the steps named the first lecture, so the second must still have its starting view.
    expectView(navigation.state().forLecture(other), { ReadTab::glance, false, false });
}

TEST(NavigationNotifierTest, EveryCallPublishesEvenWhenNothingChanges)
{
    NavigationNotifier navigation;
    QSignalSpy published(&navigation, &NavigationNotifier::stateChanged);
    navigation.setQuizState(lecture, QuizViewState::solving);
    navigation.setQuizState(lecture, QuizViewState::solving);
    // The table of contents of this lecture was never open, so the call changes nothing and still
    // brings the signals to 3.
    navigation.closeToc(other);
    EXPECT_EQ(published.count(), 3);
    EXPECT_EQ(navigation.state().forLecture(lecture).quizState, QuizViewState::solving);
    EXPECT_EQ(navigation.state().forLecture(other).quizState, QuizViewState::list);
}

// Turns the pending request into one comparable value: its nonce, or nothing when no request
// waits.
std::optional<int> pendingNonce(const SectionJumpNotifier &jumps)
{
    return jumps.state() ? std::optional(jumps.state()->nonce) : std::nullopt;
}

TEST(SectionJumpNotifierTest, NoncesOnlyGrowAndOnlyTheMatchingConsumeOrLectureDropsTheRequest)
{
    SectionJumpNotifier jumps;
    QSignalSpy published(&jumps, &SectionJumpNotifier::stateChanged);

    // Takes nonce 1 and sets the flag for coming from another tab. The next request leaves that
    // argument out, so the false flag checked below shows that nothing of the first request
    // lingers.
    jumps.request(lecture, SectionJumpTab::script, 10, 12, 3, 4, true);
    jumps.request(lecture, SectionJumpTab::notes, 20, 20, std::nullopt, std::nullopt);
    // Stops the test here if no request is pending, because the next lines dereference the state.
    ASSERT_EQ(pendingNonce(jumps), 2) << "the second replaces the first";
    EXPECT_EQ(jumps.state()->tab, SectionJumpTab::notes);
    EXPECT_FALSE(jumps.state()->fromOtherTab);

    struct Drop
    {
        const char *what;
        std::function<void()> act;
        std::optional<int> pending;
    };
    // Each row starts from the request the row before left. Nonce 1 belongs to the replaced
    // request, so consuming it leaves 2 pending. After 2 is consumed the next request gets 3, and
    // after a discard the next gets 4: neither way of dropping a request restarts the count.
    const Drop drops[] = {
        { "another nonce", [&] { jumps.consume(1); }, 2 },
        { "another lecture", [&] { jumps.discardForLecture(other); }, 2 },
        { "its nonce", [&] { jumps.consume(2); }, std::nullopt },
        { "consume on nothing", [&] { jumps.consume(2); }, std::nullopt },
        { "a new request after consuming", [&] { jumps.request(lecture, SectionJumpTab::script, 0, 0, 1, 1); }, 3 },
        { "its lecture", [&] { jumps.discardForLecture(lecture); }, std::nullopt },
        { "after discarding", [&] { jumps.request(other, SectionJumpTab::keyPoints, 0, 0, 1, 1); }, 4 },
    };
    for (const Drop &drop : drops) {
        SCOPED_TRACE(drop.what);
        drop.act();
        EXPECT_EQ(pendingNonce(jumps), drop.pending);
    }
}

TEST(NoteJumpNotifierTest, AJumpWithoutTitlesIsNoJumpAndDoesNotUseANonce)
{
    NoteJumpNotifier jumps;
    QSignalSpy published(&jumps, &NoteJumpNotifier::stateChanged);

    // With neither title there is nothing to jump to, so no state is set and no signal goes out.
    jumps.jumpTo(lecture, std::nullopt, std::nullopt);
    EXPECT_FALSE(jumps.state());
    EXPECT_EQ(published.count(), 0);

    jumps.jumpTo(lecture, QStringLiteral("개요"), std::nullopt);
    ASSERT_TRUE(jumps.state());
    // The first real jump gets 1, which proves that the call without titles used up no number.
    EXPECT_EQ(jumps.state()->nonce, 1);
    jumps.consume(1);
    // A subtopic alone is enough for a jump, and the major title of the consumed jump does not
    // carry over.
    jumps.jumpTo(lecture, std::nullopt, QStringLiteral("정의"));
    ASSERT_TRUE(jumps.state());
    EXPECT_EQ(jumps.state()->nonce, 2);
    EXPECT_EQ(jumps.state()->subtopicTitle, QStringLiteral("정의"));
    EXPECT_FALSE(jumps.state()->majorTitle);

    // Another lecture and the old nonce 1 both leave the jump with nonce 2 pending; only
    // discarding its own lecture drops it here.
    jumps.discardForLecture(other);
    EXPECT_TRUE(jumps.state());
    jumps.consume(1);
    EXPECT_TRUE(jumps.state());
    jumps.discardForLecture(lecture);
    EXPECT_FALSE(jumps.state());
}

// The sign-in state resets these through the navigation services at an account boundary and at sign-out.
TEST(NavigationServicesTest, AnAccountBoundaryRestartsSectionJumpsAndSignOutEmptiesTheViewState)
{
    state::Container container;
    ContainerNavigationServices services(&container);
    container.read(sectionJumpProvider)->request(lecture, SectionJumpTab::notes, 0, 0, 1, 1);
    // The second request raises the nonce to 2, so a later request numbered 1 can only come from a
    // fresh notifier and not from one that was merely emptied.
    container.read(sectionJumpProvider)->request(lecture, SectionJumpTab::notes, 0, 0, 1, 1);
    // The note jump and the script tab are set up to show what each reset leaves alone.
    container.read(noteJumpProvider)->jumpTo(lecture, QStringLiteral("개요"), std::nullopt);
    container.read(navigationProvider)->selectRead(lecture, ReadTab::script);

    services.invalidateSectionJumpProvider();
    // Notifiers are read from the container again after a reset, since a pointer kept from before
    // could belong to the one that was dropped.
    EXPECT_FALSE(container.read(sectionJumpProvider)->state());
    container.read(sectionJumpProvider)->request(other, SectionJumpTab::notes, 0, 0, 1, 1);
    EXPECT_EQ(pendingNonce(*container.read(sectionJumpProvider)), 1);
    // Restarting the section jumps must not move the reader: the script tab stays selected until
    // the navigation state itself is reset.
    EXPECT_EQ(container.read(navigationProvider)->state().forLecture(lecture).readTab, ReadTab::script);

    services.invalidateNavigationProvider();
    EXPECT_TRUE(container.read(navigationProvider)->state().views.isEmpty());
    EXPECT_TRUE(container.read(noteJumpProvider)->state()) << "note jumps live for the run";
}

} // namespace
} // namespace tavoni
