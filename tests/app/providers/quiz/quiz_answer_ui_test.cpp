/*
 * Checks the per-lecture record of which quiz answer is chosen and whether the answer side is
 * open. Each lecture holds at most one entry, tied to a question key, and looking it up with
 * another key gives nothing. Entries also depend on navigation: when the navigation state changes,
 * lectures that are not in their solving view lose theirs. Both notifiers are read from one
 * container, through which that link works.
 */
#include "app/providers/navigation_state.h"
#include "app/providers/quiz/quiz_answer_ui.h"
#include "platform/state/container.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");
const QString other = QStringLiteral("L2");

class QuizAnswerUiTest : public ::testing::Test
{
protected:
    // Read from the container on each call and not kept, so a test that invalidates a provider
    // goes on with the current notifier.
    QuizAnswerUiNotifier &answers() { return *container.read(quizAnswerUiProvider); }
    NavigationNotifier &navigation() { return *container.read(navigationProvider); }

    state::Container container;
};

TEST_F(QuizAnswerUiTest, AChoiceOpensTheAnswerSideAndARevealKeepsAChoiceMadeBefore)
{
    answers().select(lecture, "qs_1#0", "1");
    EXPECT_EQ(answers().valueFor(lecture, "qs_1#0"), (QuizAnswerUi { "qs_1#0", QStringLiteral("1"), true }));
    EXPECT_EQ(answers().valueFor(lecture, "qs_1#1"), std::nullopt) << "an entry of another question counts as none";

    answers().expand(lecture, "qs_1#0");
    EXPECT_EQ(answers().valueFor(lecture, "qs_1#0"), (QuizAnswerUi { "qs_1#0", QStringLiteral("1"), true }));

    // Expanding another question replaces the lecture's entry, so the choice "1" made for the
    // first question is gone and the new entry has none.
    answers().expand(lecture, "qs_1#1");
    EXPECT_EQ(answers().valueFor(lecture, "qs_1#1"), (QuizAnswerUi { "qs_1#1", std::nullopt, true }))
        << "the lecture holds one entry, of the question now shown";
    EXPECT_EQ(answers().state().size(), 1);
}

TEST_F(QuizAnswerUiTest, ClearingALectureWithoutAnEntryPublishesNothing)
{
    answers().select(lecture, "qs_1#0", "0");
    QSignalSpy published(&answers(), &QuizAnswerUiNotifier::stateChanged);
    answers().clear(other);
    EXPECT_EQ(published.count(), 0);
    answers().clear(lecture);
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(answers().state().isEmpty());
}

TEST_F(QuizAnswerUiTest, ALectureLeavingItsSolvingViewLosesItsEntryAndOnlyADropIsPublished)
{
    navigation().setQuizState(lecture, QuizViewState::solving);
    navigation().setQuizState(other, QuizViewState::solving);
    answers().select(lecture, "qs_1#0", "0");
    answers().select(other, "qs_2#3", "1");
    QSignalSpy published(&answers(), &QuizAnswerUiNotifier::stateChanged);

    // Neither call takes a lecture with an entry out of its solving view: one changes a study tab,
    // the other concerns a lecture that has no entry.
    navigation().selectStudy(lecture, StudySubTab::chat);
    navigation().setQuizState(QStringLiteral("L3"), QuizViewState::list);
    EXPECT_EQ(published.count(), 0) << "navigation changes that keep every entry are no news";

    navigation().setQuizState(other, QuizViewState::list);
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(answers().valueFor(lecture, "qs_1#0"));
    EXPECT_FALSE(answers().valueFor(other, "qs_2#3"));

    // A lecture without view state counts as showing its collection.
    answers().select(QStringLiteral("L4"), "qs_4#0", "0");
    // The call names L1, yet L4 loses its entry: the check runs over the lectures with entries,
    // not just the one being set.
    navigation().setQuizState(lecture, QuizViewState::solving);
    EXPECT_FALSE(answers().valueFor(QStringLiteral("L4"), "qs_4#0"));
}

TEST_F(QuizAnswerUiTest, AFreshNavigationStateStartsItEmpty)
{
    navigation().setQuizState(lecture, QuizViewState::solving);
    answers().select(lecture, "qs_1#0", "0");
    // A new navigation state has no lecture in its solving view, so nothing can keep its entry.
    container.invalidate(navigationProvider);
    EXPECT_TRUE(answers().state().isEmpty());
}

} // namespace
} // namespace tavoni
