/*
 * Checks the navigation state of the book screen: which reading tab shows, whether the chat and
 * the contents are open, and the visit's jumps and way back. Two kinds of state meet in the view:
 * the tab choices, which outlast the screen, and the visit, which starts afresh when the screen is
 * opened again. The screen tests call BookNavNotifier with a book id and read the outcome through
 * the view listener. The first tests check plain values and helpers without a container.
 */
#include "app/providers/book/book_view_provider.h"
#include "platform/state/container.h"
#include "tests/support/event_loop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavoni {
namespace {

using Tab = BookReadTab;

// Open contents need all three: the flag set, a tab other than glance and no chat beside it.
// copyWith applies the same rule to its result, so notes with open contents copied to glance gives
// closed, and glance copied to notes with the flag set gives open.
TEST(BookViewStateTest, KeepsTheContentsClosedOnTheGlanceTabAndBesideTheChatInEveryCopy)
{
    const struct
    {
        BookViewState made;
        bool tocOpen;
    } cases[] = {
        { BookViewState(Tab::glance, false, true), false },
        { BookViewState(Tab::notes, true, true), false },
        { BookViewState(Tab::notes, false, true), true },
        { BookViewState(Tab::keyPoints, false, true), true },
        { BookViewState(Tab::source, false, true), true },
        { BookViewState(Tab::notes, false, true).copyWith(Tab::glance), false },
        { BookViewState(Tab::notes, false, true).copyWith(std::nullopt, true), false },
        { BookViewState(Tab::notes, false, true).copyWith(Tab::keyPoints), true },
        { BookViewState(Tab::glance, false, false).copyWith(Tab::notes, std::nullopt, true), true },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].made.tocOpen(), cases[i].tocOpen) << "case " << i;
}

// The last syllable picks the particle: 로 after a vowel or ㄹ (상세노트로, 서울로), 으로 after another final
// consonant (핵심요약으로), and (으)로 where the last character is not Hangul, as in PDF. Space at the end
// is ignored, and a label of spaces alone gives the bare text without a particle.
TEST(ReturnButtonLabelTest, TakesTheParticleOfTheLastCharacter)
{
    const struct
    {
        QString label;
        QString text;
    } cases[] = {
        { QString(), QStringLiteral("돌아가기") },
        { QStringLiteral("   "), QStringLiteral("돌아가기") },
        { QStringLiteral("핵심요약"), QStringLiteral("핵심요약으로 돌아가기") },
        { QStringLiteral("상세노트"), QStringLiteral("상세노트로 돌아가기") },
        { QStringLiteral("서울"), QStringLiteral("서울로 돌아가기") },
        { QStringLiteral("PDF"), QStringLiteral("PDF(으)로 돌아가기") },
        { QStringLiteral("요약 "), QStringLiteral("요약으로 돌아가기") },
        { QStringLiteral("PDF 채팅"), QStringLiteral("PDF 채팅으로 돌아가기") },
        // A character outside the basic plane is one character, not its second half.
        { QStringLiteral("요약 😀"), QStringLiteral("요약 😀(으)로 돌아가기") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(returnButtonLabel(c.label), c.text) << c.label.toStdString();
}

TEST(BookTabListsTest, LeaveOutKeyPointsWhenThereAreNone)
{
    EXPECT_EQ(bookReadTabs(false), (QList<Tab> { Tab::glance, Tab::notes, Tab::source }));
    EXPECT_EQ(bookPhonePills(true).size(), 5);
    EXPECT_EQ(bookPhonePills(false),
        (QList<BookPhonePill> {
            BookPhonePill::glance, BookPhonePill::notes, BookPhonePill::source, BookPhonePill::chat }));
}

// One book screen over the navigation providers, with the key points availability in the test's hand.
class BookNavTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state::Overrides overrides;
        // The notifier is made when the view first needs it, so keyPoints is null until
        // openScreen() has run. Starting as unknown leaves the key points tab selectable.
        overrides.with(bookHasKeyPointsProvider, [this](state::Ref &ref, const QString &) {
            auto *notifier = new BookKeyPointsNotifier(ref, BookKeyPointsAvailability::unknown);
            keyPoints = notifier;
            return notifier;
        });
        container = std::make_unique<state::Container>(std::move(overrides));
        nav = container->read(bookNavProvider);
        openScreen();
    }

    void openScreen() { view = container->listen(bookViewProvider, id); }
    // The events must run after the listener is gone, so that the visit has ended before a test
    // opens the screen again.
    void closeScreen()
    {
        view = {};
        test::drainEvents();
    }

    const BookScreenState &screen() const { return view->state(); }
    // Reads the provider on each call, because a notifier fetched before closeScreen() may no
    // longer be there after it.
    BookVisitNotifier &visit() { return *container->read(bookVisitProvider, id); }

    // The tab and onStudy say where goBack lands. With leavesScreen set, goBack only clears the
    // target and the tabs stay as they are.
    static BookReturnTarget target(const char *label, Tab tab, bool onStudy = false, bool leavesScreen = false)
    {
        return { QString::fromUtf8(label), tab, onStudy, leavesScreen };
    }

    const QString id = QStringLiteral("b1");
    std::unique_ptr<state::Container> container;
    BookNavNotifier *nav = nullptr;
    QPointer<BookKeyPointsNotifier> keyPoints;
    // Declared after the container, so it is destroyed before it.
    state::Listener<BookViewNotifier> view;
};

TEST_F(BookNavTest, OperationsChangeTheViewAndTheVisitAsTheyShould)
{
    struct Expect
    {
        Tab readTab;
        bool onStudy;
        bool tocOpen;
        const char *returnLabel; // null: no return target
    };
    const struct
    {
        const char *name;
        std::function<void(BookNavNotifier &, const QString &)> steps;
        Expect expect;
    } cases[] = {
        { "a book never opened", [](auto &, auto &) {}, { Tab::glance, false, false, nullptr } },
        { "contents from the glance tab open the notes", [](auto &n, auto &b) { n.openToc(b); },
            { Tab::notes, false, true, nullptr } },
        { "the glance tab closes them for good",
            [](auto &n, auto &b) {
                n.openToc(b);
                // Choosing glance closes the contents in the stored choice itself, so the return
                // to the notes does not bring them back.
                n.selectRead(b, Tab::glance);
                n.selectRead(b, Tab::notes);
            },
            { Tab::notes, false, false, nullptr } },
        { "key points keep the contents open",
            [](auto &n, auto &b) {
                n.openToc(b);
                n.selectRead(b, Tab::keyPoints);
            },
            { Tab::keyPoints, false, true, nullptr } },
        { "the chat closes the contents",
            [](auto &n, auto &b) {
                n.openToc(b);
                n.selectStudy(b);
                n.selectRead(b, Tab::source);
            },
            { Tab::source, false, false, nullptr } },
        { "going back without a target changes nothing",
            [](auto &n, auto &b) {
                n.selectRead(b, Tab::source);
                n.goBack(b);
            },
            { Tab::source, false, false, nullptr } },
        { "a target that leaves the screen is cleared and the tabs stay",
            [](auto &n, auto &b) {
                // The target names the notes, yet the source tab stays: goBack does not apply the
                // tab of a target that leaves the screen.
                n.openSource(b, 7, target("채팅", Tab::notes, false, true));
                n.goBack(b);
            },
            { Tab::source, false, false, nullptr } },
        { "a page from the chat goes back to the chat beside the notes",
            [](auto &n, auto &b) {
                n.selectRead(b, Tab::notes);
                n.selectStudy(b);
                n.openSource(b, 3, target("PDF 채팅", Tab::notes, true));
                n.goBack(b);
            },
            { Tab::notes, true, false, nullptr } },
        { "the source pages keep their way back",
            [](auto &n, auto &b) { n.openSource(b, 3, target("핵심요약", Tab::keyPoints)); },
            { Tab::source, false, false, "핵심요약" } },
        { "a forced chat keeps the way back",
            [](auto &n, auto &b) {
                n.openSource(b, 3, target("한눈에", Tab::glance));
                // forceStudy shows the chat and keeps the target; selectStudy in the next case
                // ends on the same tabs but drops it.
                n.forceStudy(b);
            },
            { Tab::source, true, false, "한눈에" } },
        { "a choice in the tab bars ends the way back",
            [](auto &n, auto &b) {
                n.openSource(b, 3, target("한눈에", Tab::glance));
                n.selectStudy(b);
            },
            { Tab::source, true, false, nullptr } },
        { "a chapter jump opens the notes and ends the way back",
            [](auto &n, auto &b) {
                n.openSource(b, 3, target("한눈에", Tab::glance));
                n.openToc(b);
                // The jump also closes the contents that were opened just before.
                n.jumpToChapter(b, 2);
            },
            { Tab::notes, false, false, nullptr } },
    };
    // Each case needs a fresh container, as tab choices outlast the screen. The listener goes
    // first, then the container it listens to, and SetUp() builds both again and fetches nav from
    // the new one.
    for (const auto &c : cases) {
        view = {};
        container.reset();
        SetUp();
        c.steps(*nav, id);
        test::drainEvents();
        EXPECT_EQ(screen().readTab, c.expect.readTab) << c.name;
        EXPECT_EQ(screen().onStudy, c.expect.onStudy) << c.name;
        EXPECT_EQ(screen().tocOpen, c.expect.tocOpen) << c.name;
        const std::optional<BookReturnTarget> &returnTo = screen().visit.returnTo;
        // A std::string cannot be built from a null pointer, so a missing target and a null label
        // both become "none" before they are compared.
        EXPECT_EQ(returnTo ? returnTo->label.toStdString() : std::string("none"),
            c.expect.returnLabel ? std::string(c.expect.returnLabel) : std::string("none"))
            << c.name;
    }
}

TEST_F(BookNavTest, KeyPointsShowAsGlanceWhileAbsentAndComeBack)
{
    nav->openToc(id);
    nav->selectRead(id, Tab::keyPoints);
    ASSERT_EQ(screen().readTab, Tab::keyPoints);
    EXPECT_EQ(view->readTabs()->rowCount(), 4);

    // Absent changes what is shown and not what was chosen: the screen falls to glance with closed
    // contents, and the chosen tab and the open contents return with present.
    keyPoints->setAvailability(BookKeyPointsAvailability::absent);
    EXPECT_EQ(screen().readTab, Tab::glance);
    EXPECT_FALSE(screen().tocOpen);
    EXPECT_EQ(view->readTabs()->rowCount(), 3);
    EXPECT_EQ(view->phonePillValue(), int(BookPhonePill::glance));

    keyPoints->setAvailability(BookKeyPointsAvailability::present);
    EXPECT_EQ(screen().readTab, Tab::keyPoints);
    EXPECT_TRUE(screen().tocOpen);
    EXPECT_EQ(view->readTabs()->rowCount(), 4);
}

TEST_F(BookNavTest, JumpsAreConsumedOnlyByTheirOwnNonce)
{
    nav->jumpToChapter(id, 2, 1);
    // Nonces count up across both kinds of jump: the chapter jumps get 1 and 2, the page jump
    // below gets 3. Consuming the older nonce 1 must leave the jump to chapter 3 pending.
    const int older = screen().visit.chapterJump->nonce;
    EXPECT_EQ(older, 1);
    nav->jumpToChapter(id, 3);
    nav->consumeChapterJump(id, older);
    ASSERT_TRUE(screen().visit.chapterJump.has_value());
    EXPECT_EQ(screen().visit.chapterJump->chapter, 3);
    EXPECT_EQ(screen().visit.chapterJump->headingIndex, std::nullopt);

    nav->consumeChapterJump(id, screen().visit.chapterJump->nonce);
    EXPECT_FALSE(screen().visit.chapterJump.has_value());

    nav->openSource(id, 9, target("핵심요약", Tab::keyPoints));
    EXPECT_EQ(screen().visit.pageJump->nonce, 3);
    nav->consumePageJump(id, 2);
    EXPECT_TRUE(screen().visit.pageJump.has_value());
    nav->consumePageJump(id, 3);
    EXPECT_FALSE(screen().visit.pageJump.has_value());
}

TEST_F(BookNavTest, ClosingAChapterKeepsItBuiltUntilAnotherOpens)
{
    nav->jumpToChapter(id, 2);
    // Closing clears openChapter only: shownChapter stays 2, and the pending jump is not consumed.
    nav->closeChapter(id);
    EXPECT_EQ(screen().visit.openChapter, std::nullopt);
    EXPECT_EQ(screen().visit.shownChapter, 2);
    EXPECT_TRUE(screen().visit.chapterJump.has_value());

    nav->jumpToChapter(id, 5);
    EXPECT_EQ(screen().visit.openChapter, 5);
    EXPECT_EQ(screen().visit.shownChapter, 5);
}

TEST_F(BookNavTest, AVisitEndsWithTheScreenWhileTheViewChoiceStays)
{
    nav->selectRead(id, Tab::notes);
    nav->openToc(id);
    nav->jumpToChapter(id, 2);
    EXPECT_TRUE(visit().claimOpened());
    // The claim succeeds once per visit; after the screen is reopened it works again, and the
    // nonces restart at 1.
    EXPECT_FALSE(visit().claimOpened());

    closeScreen();
    openScreen();

    EXPECT_EQ(screen().readTab, Tab::notes);
    EXPECT_EQ(screen().visit, BookVisitState());
    EXPECT_TRUE(visit().claimOpened());
    EXPECT_EQ(visit().nextNonce(), 1);
}

TEST_F(BookNavTest, AnotherBooksChangeDoesNotReachThisBooksView)
{
    QSignalSpy changes(view.get(), &BookViewNotifier::viewChanged);
    nav->selectRead(QStringLiteral("b2"), Tab::source);
    nav->selectStudy(QStringLiteral("b2"));
    EXPECT_EQ(changes.count(), 0);

    // This book's own change shows that the spy does hear signals, so the zero above means
    // something. One operation gives one signal.
    nav->selectRead(id, Tab::source);
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
} // namespace tavoni
