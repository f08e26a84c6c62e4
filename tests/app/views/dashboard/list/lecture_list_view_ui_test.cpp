/*
 * Drives the QML lecture list offscreen through clicks and model updates. show loads the view,
 * finds its list and model and publishes the first lectures; publish then feeds later versions
 * through the same setter, and settle brings the delegates up to date before a test looks at them.
 * The tests watch what an update leaves in place, when the unread dot is visible, and which signal
 * a click gives in and out of selection mode.
 */
#include "app/providers/lecture_sort.h"
#include "app/views/dashboard/list/lecture_sections_model.h"
#include "platform/time/clock.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// A finished, opened card created n hours ago. Under the newest-first sort card n lands at index
// n, which lets the tests use one number for both the lecture and its delegate.
Lecture completedCard(int n)
{
    Lecture lecture;
    lecture.id = QStringLiteral("task-%1").arg(n);
    lecture.title = QStringLiteral("강의 %1").arg(n);
    lecture.status = QStringLiteral("completed");
    lecture.resultDownloaded = true;
    lecture.listFieldsKnown = true;
    lecture.openedAt = time::clock().now();
    lecture.createdAt = time::clock().now() - std::chrono::hours(n);
    return lecture;
}

// The list offscreen at a wide size, fed through its model's own setter.
class LectureListViewUiTest : public test::WidgetWindow
{
protected:
    void show(const QList<Lecture> &lectures, QSize size = QSize(800, 600))
    {
        ASSERT_TRUE(load("LectureListView { objectName: \"view\"; anchors.fill: parent }", size));
        view = find("view");
        list = find("lectureList");
        model = qobject_cast<LectureSectionsModel *>(findObject("lectureSections"));
        ASSERT_TRUE(view && list && model);
        publish(lectures);
    }
    void publish(const QList<Lecture> &lectures)
    {
        model->setLectureList(lectures, LectureSort::newest);
        settle();
    }
    // A ListView batches its reaction to model changes; forceLayout applies them at once, and
    // draining the events runs what was queued. Without it delegateAt could still see the old
    // rows.
    void settle()
    {
        QMetaObject::invokeMethod(list, "forceLayout");
        test::drainEvents();
    }
    QQuickItem *delegateAt(int index) const
    {
        // Stays null when the list has no delegate for that index, for example because the row is
        // far out of view.
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }

    QQuickItem *view = nullptr;
    QQuickItem *list = nullptr;
    LectureSectionsModel *model = nullptr;
};

TEST_F(LectureListViewUiTest, AProgressTickKeepsTheScrollPositionAndEveryDelegate)
{
    QList<Lecture> lectures;
    for (int n = 0; n < 60; ++n)
        lectures << completedCard(n);
    lectures[32].status = QStringLiteral("processing");
    lectures[32].processProgress = 0.28;
    show(lectures);
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 30), Q_ARG(int, 1 /* ListView.Beginning */));
    settle();
    const qreal scrolledTo = list->property("contentY").toReal();
    ASSERT_GT(scrolledTo, 0);
    // A QPointer turns null when its item is destroyed, so the checks below can tell a destroyed
    // delegate from one that lives on but was replaced.
    QList<QPointer<QQuickItem>> shown;
    for (int i = 30; i <= 34; ++i) {
        shown << delegateAt(i);
        ASSERT_TRUE(shown.last()) << i;
    }

    lectures[32].processProgress = 0.57;
    publish(lectures);

    EXPECT_EQ(list->property("contentY").toReal(), scrolledTo);
    for (int i = 30; i <= 34; ++i) {
        EXPECT_TRUE(shown[i - 30]) << "delegate " << i << " was destroyed";
        EXPECT_EQ(delegateAt(i), shown[i - 30].data()) << "delegate " << i << " was replaced";
    }
    // Keeping the delegates must not mean keeping old data: the badge has to show the new value.
    QQuickItem *badge = findIn(delegateAt(32), "badgeLabel");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->property("text").toString(), QStringLiteral("정리중 57%"));
}

TEST_F(LectureListViewUiTest, TheUnreadDotShowsOnlyOnAnUnopenedFinishedServerCard)
{
    QList<Lecture> lectures { completedCard(0), completedCard(1), completedCard(2), completedCard(3) };
    lectures[0].openedAt.reset();
    lectures[1].openedAt.reset();
    lectures[1].origin = LectureCardOrigin::local;
    lectures[2].openedAt.reset();
    lectures[2].resultDownloaded = false;
    lectures[2].sourceType = QStringLiteral("upload");
    lectures[2].status = QStringLiteral("processing");
    show(lectures);

    // Card 0 qualifies. Card 1 is local, card 2 is still processing and card 3 has been opened, so
    // each of them lacks something the dot needs.
    const bool expected[] = { true, false, false, false };
    for (int i = 0; i < 4; ++i) {
        QQuickItem *dot = findIn(delegateAt(i), "unreadDot");
        ASSERT_TRUE(dot) << i;
        EXPECT_EQ(dot->isVisible(), expected[i]) << lectures[i].id.toStdString();
    }
}

TEST_F(LectureListViewUiTest, InSelectionModeEveryCardIsOneTapTarget)
{
    Lecture queued = completedCard(0);
    queued.status = QStringLiteral("queued");
    Lecture failed = completedCard(1);
    failed.status = QStringLiteral("failed");
    failed.failureAction = QStringLiteral("retry");
    show({ queued, failed });
    // view is a plain QQuickItem here, so the signals of the QML type have to be named by string.
    QSignalSpy taps(view, SIGNAL(tapped(QString)));
    QSignalSpy cancels(view, SIGNAL(cancelQueuedTask(QString)));
    QSignalSpy failures(view, SIGNAL(failureAction(QString)));

    click(findIn(delegateAt(0), "rowButton"));
    click(findIn(delegateAt(1), "rowButton"));
    click(findIn(delegateAt(0), "rowTitle"));
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_EQ(failures.size(), 1);
    ASSERT_EQ(taps.size(), 1);
    // takeFirst also empties the spy, so the two taps counted below come from selection mode
    // alone.
    EXPECT_EQ(taps.takeFirst().value(0).toString(), queued.id);

    view->setProperty("selectionMode", true);
    settle();
    click(findIn(delegateAt(0), "rowButton"));
    click(findIn(delegateAt(1), "rowButton"));

    // Still the counts from before: in selection mode the buttons give tapped and no longer their
    // own signals.
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_EQ(failures.size(), 1);
    ASSERT_EQ(taps.size(), 2);
    EXPECT_EQ(taps.at(0).value(0).toString(), queued.id);
    EXPECT_EQ(taps.at(1).value(0).toString(), failed.id);
    EXPECT_TRUE(findIn(delegateAt(0), "rowButton")->isVisible()) << "the buttons stay in sight";
}

} // namespace
} // namespace tavoni
