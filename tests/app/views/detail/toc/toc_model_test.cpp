/*
 * Drives the table of contents' models inside a QML detail screen and watches what a tap sets off.
 * A tap on a row reads the navigation state for the target tab, publishes a section jump, closes
 * the drawer and, for an audio lecture, also seeks the player. Navigation, jump and audio state
 * live in the window's container, so the tests set them up and inspect them through the same
 * providers as the models. The player is a fake that records its calls; seeks finish
 * asynchronously and have to be awaited before those calls are compared.
 */
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/audio_providers.h"
#include "app/providers/navigation_state.h"
#include "app/views/detail/layout/detail_layout_scope.h"
#include "app/views/detail/toc/toc_button.h"
#include "app/views/detail/toc/toc_model.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/views/detail/toc/toc_fixture.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// A base class and not a member, because the window's constructor already needs the players for
// its overrides. Listed first among the bases, it is built before the window and destroyed after
// it.
struct Players
{
    test::FakeAudioPlayers players;
};

// The overrides are filled from the caller's players, so p has to outlive the container that
// receives them.
state::Overrides audioOverrides(Players &p)
{
    state::Overrides overrides;
    p.players.addWithAudioTo(overrides);
    return overrides;
}

// An audio lecture's and a video lecture's tables of contents in a detail screen, over the app's audio player on a
// scripted media player.
class TocModelTest : public Players, public test::WidgetWindow
{
protected:
    TocModelTest()
        : test::WidgetWindow(audioOverrides(*this))
    {
        load(R"(
            DetailLayoutScope {
                objectName: "scope"
                anchors.fill: parent
                LectureTocPanel { objectName: "audioPanel"; anchors.fill: parent; lectureId: "L1"; isYoutube: false }
                LectureTocPanel { objectName: "videoPanel"; anchors.fill: parent; lectureId: "L2"; isYoutube: true }
                LectureTocButton { id: button; objectName: "button"; lectureId: "L1" }
            }
        )");
        // Held as a member so that the subscription lasts for the whole test; the helpers below
        // also reach the notifier through it.
        audio = container.listen(audioProvider);
        // The trees are handed to the models directly. The button gets none here, so its own test
        // can start from a loading tree.
        for (TocModel *model : { tocOf("audioPanel"), tocOf("videoPanel") }) {
            model->setMajors({ .value = AsyncListValue::items }, test::tocMajors());
            model->setCompleted(true);
        }
    }

    TocModel *tocOf(const char *panel) { return find(panel)->property("toc").value<TocModel *>(); }
    NavigationNotifier *navigation() { return container.read(navigationProvider); }
    const std::optional<SectionJumpRequest> &jump() { return container.read(sectionJumpProvider)->state(); }
    bool tocOpen(const QString &lecture) { return navigation()->state().forLecture(lecture).tocOpen; }
    test::FakeAudioPlayer &player() { return *players.last(); }
    /// The player's calls from the `from`-th on, after a seek in flight has landed.
    QStringList callsSince(qsizetype from)
    {
        // The future is passed as a parameter and not captured: parameters are kept in the
        // coroutine's frame, while captures would go away with the temporary lambda.
        test::await(
            [](async::Future<void> settled) -> QCoro::Task<void> { co_await settled; }(audio.get()->seekSettled()));
        return player().calls().mid(from);
    }
    void openOn(const QString &lecture, ReadTab tab)
    {
        navigation()->selectRead(lecture, tab);
        navigation()->openToc(lecture);
    }

    state::Listener<AudioNotifier> audio;
};

// Run once paused and once playing. The only call recorded must be the seek, so neither a play nor
// a pause may slip in.
TEST_F(TocModelTest, ATapOnAnAudioLectureSeeksWithoutChangingPlayOrPauseJumpsTheTabAndCloses)
{
    for (const bool playing : { false, true }) {
        player().emitPlaying(playing);
        openOn("L1", ReadTab::notes);
        // Taken after the playing state and the drawer are set, so that only calls made by the tap
        // are compared.
        const qsizetype before = player().calls().size();
        // "1-2. 성질" at 30 s.
        tocOf("audioPanel")->tap(2);
        EXPECT_EQ(callsSince(before), QStringList { "seek" }) << "playing " << playing;
        EXPECT_EQ(player().seeks().back(), std::chrono::milliseconds(30000));
        ASSERT_TRUE(jump());
        EXPECT_EQ(jump()->lectureId, "L1");
        EXPECT_EQ(jump()->tab, SectionJumpTab::notes);
        // The jump names the major by its start, 0 s, and the exact spot by its seconds, 30 s; the
        // two differ for a subsection.
        EXPECT_EQ(jump()->majorStart, 0);
        EXPECT_EQ(jump()->seconds, 30);
        EXPECT_EQ(jump()->segmentId, std::optional(7));
        EXPECT_EQ(jump()->subId, std::optional(7));
        EXPECT_FALSE(jump()->fromOtherTab);
        EXPECT_FALSE(tocOpen("L1"));
    }
}

// Rows are counted across entries: row 0 is the first major, rows 1 and 2 its subsections, and row
// 3 the second major.
TEST_F(TocModelTest, AMajorRowGoesToItsFirstSubsectionOrItsOwnStartWithoutASubsectionId)
{
    const struct
    {
        const char *name;
        int row;
        double majorStart;
        double seconds;
        std::optional<int> segmentId;
    } cases[] = {
        { "with subsections", 0, 0, 1, 3 },
        { "without", 3, 60, 60, std::nullopt },
    };
    for (const auto &c : cases) {
        openOn("L1", ReadTab::script);
        tocOf("audioPanel")->tap(c.row);
        ASSERT_TRUE(jump()) << c.name;
        EXPECT_EQ(jump()->tab, SectionJumpTab::script) << c.name;
        EXPECT_EQ(jump()->majorStart, c.majorStart) << c.name;
        EXPECT_EQ(jump()->seconds, c.seconds) << c.name;
        EXPECT_EQ(jump()->segmentId, c.segmentId) << c.name;
        // The first major's row shares seconds and segment with its first subsection, so the
        // missing subId is what marks a tap on the major itself.
        EXPECT_EQ(jump()->subId, std::nullopt) << c.name;
        // Called only for its wait; the seek has to land before the last one can be read.
        callsSince(0);
        EXPECT_EQ(player().seeks().back(), std::chrono::milliseconds(qint64(c.seconds * 1000))) << c.name;
    }
}

TEST_F(TocModelTest, ATapOnAVideoLectureSendsOnlyTheJump)
{
    openOn("L2", ReadTab::script);
    // Both lectures share one container and one audio player, so a stray seek from the video panel
    // would show up after this mark.
    const qsizetype before = player().calls().size();
    tocOf("videoPanel")->tap(1);
    EXPECT_EQ(player().calls().mid(before), QStringList()) << "the audio player is left alone";
    ASSERT_TRUE(jump());
    EXPECT_EQ(jump()->lectureId, "L2");
    EXPECT_EQ(jump()->seconds, 1);
    EXPECT_FALSE(tocOpen("L2"));
}

TEST_F(TocModelTest, WithoutATargetOrOnADimmedEntryATapDoesNothingAndTheDrawerStays)
{
    TocModel *toc = tocOf("audioPanel");
    // The third major has no heading in the notes.
    toc->setNotes(test::tocNotes());
    const struct
    {
        const char *name;
        ReadTab tab;
        bool onStudy;
        // Row 4 is the third major, after three rows for the first entry and one for the second.
        int row;
    } cases[] = {
        { "glance", ReadTab::glance, false, 0 },
        { "phone study side", ReadTab::notes, true, 0 },
        { "dimmed on notes", ReadTab::notes, false, 4 },
    };
    for (const auto &c : cases) {
        openOn("L1", c.tab);
        if (c.onStudy)
            navigation()->selectStudy("L1", StudySubTab::chat);
        // Read after the possible switch to the study side, so the comparison covers the tap
        // alone, whatever that switch does to the drawer.
        const bool wasOpen = tocOpen("L1");
        const qsizetype before = player().calls().size();
        toc->tap(c.row);
        EXPECT_FALSE(jump()) << c.name;
        EXPECT_EQ(player().calls().mid(before), QStringList()) << c.name;
        EXPECT_EQ(tocOpen("L1"), wasOpen) << c.name;
    }
    EXPECT_TRUE(tocOpen("L1")) << "the dimmed entry left the drawer open";
    // Confirms that the last tap really hit a dimmed row, and so was ignored for that reason.
    EXPECT_FALSE(toc->tocRows().at(4).reachable);
}

TEST_F(TocModelTest, TheScreensShapeDecidesWhetherTheStudySideLeavesATarget)
{
    auto *scope = qobject_cast<DetailLayoutScope *>(find("scope"));
    navigation()->selectRead("L1", ReadTab::notes);
    navigation()->selectStudy("L1", StudySubTab::quiz);
    // No layout has been set on the scope yet, and the model then behaves as on a phone, where the
    // study side hides the reading tab.
    EXPECT_EQ(tocOf("audioPanel")->target(), std::nullopt);
    // Only the layout changes, not the navigation, so the model has to take the shape from the
    // scope around it.
    scope->setLayout(DetailLayout { DetailShape::wideOpen, 1200, 360 });
    EXPECT_EQ(tocOf("audioPanel")->target(), SectionJumpTab::notes);
}

TEST_F(TocModelTest, TheButtonKeepsItsRoomWhileTheTreeLoadsAndTogglesTheDrawer)
{
    QObject *overlay = findObject("button");
    // The QML object carries the presentation properties, while majors and completion are set on
    // the TocButton behind it.
    auto *button = overlay->property("button").value<TocButton *>();
    navigation()->selectRead("L1", ReadTab::notes);

    button->setMajors({ .loading = true });
    // A loading tree is both present and a placeholder: the button takes up its room before it can
    // be used.
    EXPECT_TRUE(overlay->property("present").toBool());
    EXPECT_TRUE(overlay->property("placeholder").toBool());

    button->setMajors({ .value = AsyncListValue::none });
    button->setCompleted(true);
    EXPECT_FALSE(overlay->property("present").toBool()) << "a completed lecture without a tree has no button";

    button->setMajors({ .value = AsyncListValue::items });
    EXPECT_TRUE(overlay->property("present").toBool());
    EXPECT_FALSE(overlay->property("placeholder").toBool());
    EXPECT_EQ(overlay->property("label").toString(), "목차");
    EXPECT_EQ(overlay->property("tooltip").toString(), "목차 열기");

    // The same call opens the drawer the first time and closes it the second, and the tooltip and
    // active state follow the navigation state.
    QMetaObject::invokeMethod(overlay, "tapped");
    EXPECT_TRUE(tocOpen("L1"));
    EXPECT_TRUE(overlay->property("active").toBool());
    EXPECT_EQ(overlay->property("tooltip").toString(), "목차 닫기");
    QMetaObject::invokeMethod(overlay, "tapped");
    EXPECT_FALSE(tocOpen("L1"));

    // The tree is still loaded at this point, so it is the tab alone that removes the button.
    navigation()->selectRead("L1", ReadTab::glance);
    EXPECT_FALSE(overlay->property("present").toBool()) << "no button on the glance";
}

} // namespace
} // namespace tavoni
