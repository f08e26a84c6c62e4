/*
 * Checks LectureTabs, which turns taps on tabs and pills into changes of the navigation state and,
 * for a repeated tap, into a request to scroll to the top. It runs on real navigation and tab-top
 * notifiers without a window. The selection lives in the navigation, keyed by lecture, so a change
 * made there directly shows up in the tabs as well.
 */
#include <gtest/gtest.h>

#include "app/views/detail/layout/lecture_tabs.h"

#include <QSignalSpy>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");

class LectureTabsTest : public ::testing::Test
{
protected:
    LectureTabsTest()
    {
        tabs.setNavigation(&navigation);
        tabs.setTabTop(&tabTop);
        tabs.setLectureId(lecture);
    }

    /// The tab-top requests made so far, as their targets.
    std::vector<TabTopTarget> requests() const { return m_requests; }

    // Both notifiers are declared before the tabs that hold pointers to them, so they are
    // destroyed after them.
    NavigationNotifier navigation;
    TabTopNotifier tabTop;
    LectureTabs tabs;

private:
    std::vector<TabTopTarget> m_requests;
    // Connected while the members are initialised, after tabTop and m_requests exist. The slot
    // reads the target from the notifier, so the notifier must have set its tab before it emits.
    QMetaObject::Connection m_record
        = QObject::connect(&tabTop, &TabTopNotifier::requested, [this] { m_requests.push_back(tabTop.tab()); });
};

TEST_F(LectureTabsTest, ARetapOfTheSelectedReadingTabAsksForItsTopAFirstTapOnlySwitches)
{
    tabs.selectRead(int(ReadTab::notes));
    EXPECT_EQ(navigation.state().forLecture(lecture).readTab, ReadTab::notes);
    EXPECT_EQ(tabs.readTab(), int(ReadTab::notes));
    EXPECT_TRUE(requests().empty());

    tabs.selectRead(int(ReadTab::notes));
    EXPECT_EQ(requests(), std::vector { TabTopTarget::notes });
    EXPECT_EQ(tabTop.lectureId(), lecture);

    // The glance is selected at first, so its first tap is already a retap.
    navigation.selectRead(lecture, ReadTab::script);
    tabs.selectRead(int(ReadTab::glance));
    tabs.selectRead(int(ReadTab::glance));
    EXPECT_EQ(requests(), (std::vector { TabTopTarget::notes, TabTopTarget::glance }));

    // No reading tab has this number; the call leaves the selection as it was.
    tabs.selectRead(7);
    EXPECT_EQ(navigation.state().forLecture(lecture).readTab, ReadTab::glance);
}

TEST_F(LectureTabsTest, PillPressesShowTheirPageAndOnlyARetapOfAReadingPillAsksForItsTop)
{
    const struct
    {
        PhonePill pill;
        bool onStudy;
    } pills[] = {
        { PhonePill::keyPoints, false },
        { PhonePill::script, false },
        { PhonePill::chat, true },
        { PhonePill::quiz, true },
    };
    for (const auto &p : pills) {
        tabs.pressPhonePill(p.pill);
        EXPECT_EQ(tabs.pill(), p.pill) << phonePillKey(p.pill).toStdString();
        EXPECT_EQ(navigation.state().forLecture(lecture).onStudy, p.onStudy);
        EXPECT_TRUE(requests().empty()) << "a first press of " << phonePillKey(p.pill).toStdString();
    }

    // Chat and quiz have no list to send back up, however often they are pressed.
    tabs.pressPhonePill(PhonePill::quiz);
    tabs.pressPhonePill(PhonePill::chat);
    tabs.pressPhonePill(PhonePill::chat);
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(tabs.chatSelected());

    // The reading tab is still script from the loop above, but the study side is showing. The
    // first press therefore just returns to the reading side, and the second is the retap, so one
    // request is recorded and not two.
    tabs.pressPhonePill(PhonePill::script);
    tabs.pressPhonePill(PhonePill::script);
    EXPECT_EQ(requests(), std::vector { TabTopTarget::script });
}

TEST_F(LectureTabsTest, FollowsOnlyItsOwnLectureAndTellsOnlyRealChanges)
{
    QSignalSpy changes(&tabs, &LectureTabs::viewChanged);
    navigation.selectRead(QStringLiteral("L2"), ReadTab::script);
    // The glance is already selected for this lecture, so the call changes nothing and no signal
    // follows.
    navigation.selectRead(lecture, ReadTab::glance);
    EXPECT_EQ(changes.count(), 0);

    navigation.selectStudy(lecture, StudySubTab::quiz);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(tabs.pill(), PhonePill::quiz);
    EXPECT_FALSE(tabs.chatSelected());

    tabs.setLectureId(QStringLiteral("L2"));
    // The tabs keep no copy per lecture: after the switch they show what was selected for L2
    // above.
    EXPECT_EQ(tabs.pill(), PhonePill::script);
}

} // namespace
} // namespace tavoni
