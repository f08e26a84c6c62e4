/*
 * Checks when the notes list scrolls by itself: following the section that plays, jumping to a
 * requested section or note, and going back to the top. NotesFollow gets a fake list that records
 * moves, and a frame scheduler and timers that advance only when told, so the tests decide what
 * happens in which frame. Calls such as update() and the jump handlers only prepare work; frame()
 * lets it happen. Results come back through the list's records and the hooks, which fill the
 * fixture's fields.
 */
#include "app/views/detail/tabs/notes/notes_follow.h"
#include "app/widgets/frame_scheduler.h"
#include "tests/app/views/detail/tabs/fake_reading_list.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// The start and id lists run parallel to the subtopics in the text. The first id also becomes the
// section's segment, so A gets segment 10 and B gets 20, while the intro and C stay without one.
NoteSection section(const char *text, std::optional<int> majorIndex = {}, std::optional<double> majorStart = {},
    QList<std::optional<double>> subStarts = {}, QList<std::optional<qint64>> subIds = {})
{
    NoteSection made;
    made.text = QString::fromUtf8(text);
    made.majorIndex = majorIndex;
    made.majorStart = majorStart;
    made.subStarts = std::move(subStarts);
    made.subIds = std::move(subIds);
    // The size is checked first because front() on an empty list is undefined; the second test is
    // for a first id that is present in the list but unset.
    if (made.subIds.size() > 0 && made.subIds.front())
        made.segmentId = *made.subIds.front();
    return made;
}

// A preamble; major A (0 s) with subtopics a1 (segment 10) and a2 (13); B (60 s) with b1 (20); C (120 s), no subtopic.
const QList<NoteSection> sections { section("intro"),
    section("## A\n### a1\nx\n### a2\ny", 0, 0, { 0, 30 }, { 10, 13 }),
    section("## B\n### b1\nz", 1, 60, { 60 }, { 20 }), section("## C\nw", 2, 120) };

class NotesFollowTest : public ::testing::Test
{
protected:
    NotesFollowTest()
    {
        NotesFollow::Hooks hooks;
        // Both kinds of jump write to the same list, so the tests see the nonces in the order they
        // were consumed.
        hooks.consumeSectionJump = [this](int nonce) { consumed.push_back(nonce); };
        hooks.consumeNoteJump = [this](int nonce) { consumed.push_back(nonce); };
        hooks.tell = [this](const QString &message) { told.append(message); };
        hooks.flash = [this](const QString &key) { flashed.append(key); };
        hooks.onHold = [this] { ++holds; };
        // The returned flag says whether the whole text moved; the last test switches it.
        hooks.glideWholeToTop = [this] { return wholeGlides; };
        follow = std::make_unique<NotesFollow>(list, frames, time.timers, std::move(hooks));
        follow->setItem(&item);
    }

    void frame()
    {
        // The scheduled callbacks run first, then the events they posted. Work that schedules a
        // further frame needs another call.
        frames.pump();
        test::drainEvents();
    }

    // The place is given by the major's start and the subtopic's id: 60 and 20 find section 2 and
    // its first subtopic, key 2#0.
    SectionJumpRequest sectionJump(int nonce, double majorStart, std::optional<int> subId = {})
    {
        SectionJumpRequest request;
        request.lectureId = lecture;
        request.tab = SectionJumpTab::notes;
        request.nonce = nonce;
        request.majorStart = majorStart;
        request.subId = subId;
        return request;
    }
    // The place is given by heading texts instead of times and ids.
    NoteJumpRequest noteJump(int nonce, const char *major, std::optional<const char *> subtopic = {})
    {
        return { lecture, subtopic ? std::optional<QString>(QString::fromUtf8(*subtopic)) : std::nullopt,
            QString::fromUtf8(major), nonce };
    }

    const QString lecture = QStringLiteral("L1");
    QQuickItem item;
    test::FakeReadingList list;
    ManualFrameScheduler frames;
    async::ManualTime time;
    // Declared after the item, the list, the scheduler and the timers it works with, so it is
    // destroyed before them.
    std::unique_ptr<NotesFollow> follow;
    std::vector<int> consumed;
    QStringList told;
    QStringList flashed;
    int holds = 0;
    bool wholeGlides = false;
};

TEST_F(NotesFollowTest, ThePlayingCardIsFollowedOncePerSectionAndNotWhileTheUserScrolls)
{
    follow->update(1);
    EXPECT_TRUE(list.moves.empty()) << "after the frame";
    frame();
    EXPECT_EQ(list.moves, (std::vector<test::Move> { { 1, 0.1, true } }));
    follow->update(1);
    follow->update(std::nullopt);
    frame();
    EXPECT_EQ(list.moves.size(), 1u) << "the same section, then nothing playing";

    follow->gate().onScrollStart(false);
    // Section 2 is noted as seen even though the scroll blocks the move. That is why the same
    // value does not move the list later, when the scroll is over.
    follow->update(2);
    frame();
    EXPECT_EQ(list.moves.size(), 1u) << "a wheel scroll stops following";
    follow->gate().onEnd({});
    time.advance(3s);
    follow->update(2);
    frame();
    EXPECT_EQ(list.moves.size(), 1u) << "the section came while scrolling; only the next one is followed";
    follow->update(3);
    frame();
    EXPECT_EQ(list.moves.back(), (test::Move { 3, 0.1, true }));
}

TEST_F(NotesFollowTest, ASectionJumpLandsOnceIsConsumedAfterTheFrameAndHoldsUntilTheResume)
{
    follow->handleSectionJump(sectionJump(1, 60, 20), lecture, sections);
    EXPECT_EQ(holds, 1);
    EXPECT_TRUE(consumed.empty()) << "consumed after the frame";
    frame();
    // The hold begins with the request itself; the landing, the flash and the consuming wait for
    // the frame.
    EXPECT_EQ(list.placed, (std::vector<std::pair<QString, int>> { { "2#0", 2 } }));
    EXPECT_EQ(flashed, QStringList { QStringLiteral("2#0") }) << "the subtopic flashes once it arrived";
    EXPECT_EQ(consumed, std::vector<int> { 1 });
    follow->handleSectionJump(sectionJump(1, 60, 20), lecture, sections);
    frame();
    EXPECT_EQ(list.placed.size(), 1u) << "a nonce is taken once";

    // Held: the playing section is not followed; the resume lets go at the next build without scrolling.
    follow->update(1);
    frame();
    EXPECT_TRUE(list.moves.empty());
    follow->resumeSignalled();
    // resumeSignalled() alone changes nothing. The next update() ends the hold and takes its
    // section as the current one, so only a different section scrolls again.
    follow->update(1);
    frame();
    EXPECT_TRUE(list.moves.empty()) << "the release itself does not scroll";
    follow->update(3);
    frame();
    EXPECT_EQ(list.moves, (std::vector<test::Move> { { 3, 0.1, true } })) << "the next change does";

    // A major without a subtopic: a jump to its card; a place that is not there: consumed, and still held.
    follow->handleSectionJump(sectionJump(2, 120), lecture, sections);
    frame();
    EXPECT_EQ(list.moves.back(), (test::Move { 3, 0.05, false }));
    // Releases the hold of the previous jump first, so that the hold checked below can only come
    // from the jump to 999, which matches no major.
    follow->resumeSignalled();
    follow->update(1);
    follow->handleSectionJump(sectionJump(3, 999), lecture, sections);
    frame();
    EXPECT_EQ(consumed, (std::vector<int> { 1, 2, 3 }));
    follow->update(2);
    frame();
    EXPECT_EQ(list.moves.back(), (test::Move { 3, 0.05, false })) << "still held";

    SectionJumpRequest forScript = sectionJump(4, 60);
    forScript.tab = SectionJumpTab::script;
    follow->handleSectionJump(forScript, lecture, sections);
    follow->handleSectionJump(sectionJump(5, 60), QStringLiteral("other"), sections);
    frame();
    EXPECT_EQ(consumed.size(), 3u) << "another tab's or lecture's jump is left alone";
}

TEST_F(NotesFollowTest, ANoteJumpGlidesToItsPlaceAndALaterJumpDropsTheEarliersGlide)
{
    follow->handleNoteJump(noteJump(1, "Z"), lecture, sections);
    frame();
    EXPECT_EQ(told, QStringList { QStringLiteral("노트에서 해당 부분을 찾지 못했어요") });
    EXPECT_EQ(consumed, std::vector<int> { 1 });

    follow->handleNoteJump(noteJump(2, "B", "b1"), lecture, sections);
    EXPECT_EQ(holds, 0) << "a note jump does not hold the follow";
    // The flash does not wait for the glide. The anchor has no known position yet, so this frame
    // only brings the card into view, which gets it built, and the glide follows in the next.
    frame();
    EXPECT_EQ(flashed, QStringList { QStringLiteral("2#0") }) << "at once";
    EXPECT_EQ(list.moves, (std::vector<test::Move> { { 2, 0.12, false } })) << "not built: its card first";
    // Built by the next frame, 700 px down a 600 px list standing at 1000.
    list.anchorTops.insert(QStringLiteral("2#0"), 700);
    frame();
    // The target stops 72 px below the top edge, which is 0.12 of the 600 px list. From 1000 to
    // 1628 is 628 px, and the glide takes 628 ms.
    ASSERT_EQ(list.offsets, std::vector<double> { 1000 + 700 - 72 });
    EXPECT_EQ(list.durations, std::vector<int> { 628 });

    list.offsets.clear();
    list.anchorTops.insert(QStringLiteral("1#1"), 1500);
    follow->handleNoteJump(noteJump(3, "A", "a2"), lecture, sections);
    // Both requests arrive before a frame. Had the first survived, an offset of 1000 + 1500 - 72 =
    // 2428 would be recorded as well. The fake list still stands at 1000, hence the same 1628 and
    // 628 ms as before.
    follow->handleNoteJump(noteJump(4, "B", "b1"), lecture, sections);
    frame();
    frame();
    EXPECT_EQ(list.offsets, std::vector<double> { 1628 }) << "only the later jump glides";
    EXPECT_EQ(list.durations.back(), 628);

    list.anchorTops.insert(QStringLiteral("1#1"), 5000);
    follow->handleNoteJump(noteJump(5, "A", "a2"), lecture, sections);
    frame();
    frame();
    // The way is 5000 - 72 = 4928 px, which at the same pace would take almost five seconds.
    EXPECT_EQ(list.durations.back(), 900) << "a long way glides no longer than 900 ms";
}

TEST_F(NotesFollowTest, BackToTheTopHoldsOnlyWhenSomethingMovedAndDropsAPendingGlide)
{
    // The anchor is known from the start, yet the glide still waits for the second frame. That
    // leaves room for goToTop() to come in between.
    list.anchorTops.insert(QStringLiteral("2#0"), 700);
    follow->handleNoteJump(noteJump(1, "B", "b1"), lecture, sections);
    frame();
    follow->goToTop();
    EXPECT_EQ(list.topPaddings, std::vector<double> { 12 });
    EXPECT_EQ(holds, 1);
    frame();
    EXPECT_TRUE(list.offsets.empty()) << "the glide to the anchor was dropped";

    // Without an attached list, going to the top is left to the glideWholeToTop hook, and its
    // answer decides whether the follow is held.
    list.isAttached = false;
    follow->goToTop();
    EXPECT_EQ(holds, 1) << "the whole text did not move";
    wholeGlides = true;
    follow->goToTop();
    EXPECT_EQ(holds, 2);
}

} // namespace
} // namespace tavoni
