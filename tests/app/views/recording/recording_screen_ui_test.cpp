/*
 * Drives the recording screen with mouse clicks and a controllable clock, and checks what the user
 * would see in each state. The fixture builds the view of the router's top page and puts it in a
 * window. Tests move it on with click(), startRecording() and record(), each of which ends by
 * settling the event loop, then read items by object name or ask the controller for its state. The
 * helpers rest on that order: an item read before things have settled may still show the previous
 * state.
 */
#include "app/shell/snack_bar_host.h"
#include "app/views/recording/recording_controller.h"
#include "platform/router/route_page.h"
#include "tests/app/views/recording/recording_screen_run.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using State = RecordingController::State;

/// The item named `name` in the visual tree under `from`, a visible one first.
QQuickItem *findVisual(QQuickItem *from, const QString &name)
{
    // Remembers the first hidden match, while the walk goes on looking for a visible one. A button
    // that exists both hidden and shown is thus found as the shown one.
    QQuickItem *hidden = nullptr;
    // A std::function, because a lambda held in an auto variable could not call itself by name.
    const std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() == name) {
                if (child->isVisible())
                    return child;
                if (!hidden)
                    hidden = child;
            }
            // Only a visible match comes back from the recursion, so a hidden one never stops the
            // search in the branches that follow.
            if (QQuickItem *found = walk(child))
                return found;
        }
        return nullptr;
    };
    QQuickItem *visible = walk(from);
    return visible ? visible : hidden;
}

/// The recording screen in an offscreen window, as the router shows it at "/recording" over the dashboard.
class RecordingScreenTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so tests may use screen and flow
    // without checking them. TearDown still runs, and so has to cope with an empty screen.
    void SetUp() override
    {
        QQmlComponent component(&run.engine, run.router->top()->view());
        // Qt 6.4 crashes when a component that failed to load is asked to create with initial properties.
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        screen.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            { { QStringLiteral("route"), QVariant::fromValue(run.router->top()) } })));
        ASSERT_TRUE(screen) << component.errorString().toStdString();
        // This sets the visual parent only; the unique_ptr stays the owner of the screen.
        screen->setParentItem(window.contentItem());
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        flow = screen->findChild<RecordingController *>(QStringLiteral("recordingController"));
        ASSERT_TRUE(flow);
        settle();
    }
    // The screen goes first, while the window and the run it works with still exist. The events it
    // leaves behind are delivered before the snack bar is hidden.
    void TearDown() override
    {
        screen.reset();
        test::drainEvents();
        run.container.read(snackBarHostProvider)->hideCurrent();
    }

    // Alternates between events and posted turns, as handling one may queue the other, then lets
    // 350 ms of real time pass for animations. run.time does not move here, so settling adds
    // nothing to the recorded seconds.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            test::drainEvents();
            async::runPostedTurns();
        }
        QTest::qWait(350);
    }
    QQuickItem *find(const char *name) const { return findVisual(window.contentItem(), QString::fromLatin1(name)); }
    // A missing item counts as not shown, just like a hidden one.
    bool shown(const char *name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QString textOf(const char *name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("(missing)");
    }
    // The assertion leaves only this helper when the item is missing or hidden; the calling test
    // carries on. The click lands on the item's centre in scene coordinates, so the item must lie
    // inside the window and uncovered.
    void click(const char *name)
    {
        QQuickItem *item = find(name);
        ASSERT_TRUE(item && item->isVisible()) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }
    int barsShown() const
    {
        // The repeater's bars are items of the visual tree only.
        int count = 0;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                // isVisible() also takes hidden ancestors into account, so bars inside a hidden
                // waveform are not counted.
                count += child->objectName() == u"waveformBar" && child->isVisible() ? 1 : 0;
                walk(child);
            }
        };
        walk(screen.get());
        return count;
    }
    // Needs a screen that offers the start button. Waits until the controller is no longer busy as
    // well, since the state alone may change before the start has finished.
    void startRecording()
    {
        click("startButton");
        ASSERT_TRUE(test::spinUntil([&] { return flow->progress()->state() == State::Recording && !flow->busy(); }));
        settle();
    }
    // Advances one second at a time and drains the events after each, so work due in one second is
    // handled before the next begins.
    void record(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            run.time.advance(1s);
            test::drainEvents();
        }
        settle();
    }

    // Members are destroyed in reverse order, so the screen and the window go before the run whose
    // engine built the view. flow is borrowed: it is a child object of the screen and dies with
    // it.
    test::RecordingScreenRun run;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> screen;
    RecordingController *flow = nullptr;
};

TEST_F(RecordingScreenTest, AnIdleScreenOffersTheStartWithTheDefaultInputAndARestingWaveform)
{
    EXPECT_EQ(textOf("recordingTitle"), u"강의 녹음");
    EXPECT_EQ(textOf("inputButton"), u"녹음 입력: 마이크");
    EXPECT_TRUE(find("inputButton")->isEnabled());
    EXPECT_FALSE(shown("inputWarning"));
    EXPECT_EQ(textOf("elapsedText"), u"00:00");
    EXPECT_EQ(textOf("limitText"), u"/ 3:00:00");
    EXPECT_EQ(textOf("statusText"), u"녹음을 시작하려면 버튼을 누르세요");
    EXPECT_EQ(textOf("startButton"), u"녹음 시작");
    EXPECT_FALSE(shown("pauseButton"));
    EXPECT_FALSE(shown("completeButton"));
    EXPECT_EQ(barsShown(), 40);
    EXPECT_FALSE(run.router->top()->blocksPop()) << "an idle screen goes back at once";
    EXPECT_EQ(find("micFrame")->width(), 104);
}

// The app's window opens at 900 x 600: the controls of every state stand inside it without scrolling.
TEST_F(RecordingScreenTest, TheDefaultWindowShowsTheControlsWithoutScrolling)
{
    window.resize(900, 600);
    settle();
    // Checks the vertical edges only, as scrolling is what matters here. In a window 600 high, an
    // item from 540 to 588 is inside and one from 570 to 618 is not.
    const auto inside = [&](const char *name) {
        QQuickItem *item = find(name);
        if (!item || !item->isVisible())
            return false;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return box.top() >= 0 && box.bottom() <= window.height();
    };
    EXPECT_TRUE(inside("startButton"));
    EXPECT_TRUE(inside("inputButton"));
    startRecording();
    EXPECT_TRUE(inside("completeButton"));
    EXPECT_TRUE(inside("pauseButton"));
    EXPECT_TRUE(inside("elapsedText"));
}

TEST_F(RecordingScreenTest, ARecordingShowsTheHostsTimeTheLiveControlsAndKeepsTheBackGestureForItself)
{
    startRecording();
    record(3);

    EXPECT_EQ(textOf("elapsedText"), u"00:03");
    EXPECT_EQ(textOf("statusText"), u"강의에만 집중하세요, 필기는 제가 할게요");
    EXPECT_TRUE(shown("pauseButton"));
    EXPECT_TRUE(shown("completeButton"));
    EXPECT_FALSE(shown("startButton"));
    EXPECT_FALSE(find("inputButton")->isEnabled()) << "the input is chosen before the start only";
    // Half of the 40 bars seen at rest; they are back to 40 once the session has ended.
    EXPECT_EQ(barsShown(), 20);
    EXPECT_EQ(find("micFrame")->width(), 116);
    EXPECT_TRUE(run.router->top()->blocksPop());

    // A refused back gesture asks the exit question; "계속 녹음" keeps recording.
    EXPECT_FALSE(run.router->maybePop());
    QQuickItem *title = nullptr;
    // The dialog may take some turns to appear, so the lookup is repeated inside the wait and
    // leaves the found item in title.
    ASSERT_TRUE(test::spinUntil([&] { return (title = find("dialogTitle")) && title->isVisible(); }));
    settle();
    EXPECT_EQ(title->property("text").toString(), u"녹음을 종료할까요?");
    click("dialogAction0");
    EXPECT_EQ(flow->progress()->state(), State::Recording);
    EXPECT_EQ(run.router->top()->name(), u"recording");

    click("pauseButton");
    EXPECT_EQ(textOf("statusText"), u"잠시 멈췄어요");
    EXPECT_TRUE(shown("resumeButton"));
    EXPECT_FALSE(shown("pauseButton"));
}

TEST_F(RecordingScreenTest, TheSaveQuestionShowsTheRunningTimeAndKeepsRecordingWhenPutOff)
{
    startRecording();
    // 31 seconds lies just past the 30 below which saving discards the recording.
    record(31);
    click("completeButton");
    QQuickItem *field = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (field = find("lectureTitleField")) && field->isVisible(); }));
    settle();
    EXPECT_EQ(textOf("dialogTitle"), u"녹음을 완료할까요?");
    // Only the start of the suggested title is checked, leaving the rest free to vary.
    EXPECT_TRUE(field->property("text").toString().startsWith(QStringLiteral("녹음 ")));
    EXPECT_EQ(textOf("liveLineText"), u"00:31 녹음 중  ·  저장을 누르면 녹음이 끝나요");
    record(2);
    EXPECT_EQ(textOf("liveLineText"), u"00:33 녹음 중  ·  저장을 누르면 녹음이 끝나요") << "it keeps counting";

    click("dialogAction0");
    EXPECT_EQ(flow->progress()->state(), State::Recording);
    EXPECT_TRUE(run.recorder.isActive());
}

TEST_F(RecordingScreenTest, AnEndedSessionOffersTheSaveAndAFailedOneOnlyTheWayBackToTheList)
{
    struct Row
    {
        const char *state;
        const char *offered;
        const char *notOffered;
    };
    // The order of the rows matters: the first ends in the idle state on the same screen, ready
    // for another start, while the second leaves for the dashboard.
    for (const Row row : { Row { "completed", "saveButton", "toLectureListButton" },
             Row { "failed", "toLectureListButton", "saveButton" } }) {
        SCOPED_TRACE(row.state);
        startRecording();
        record(2);
        // The snapshot must carry the running session's asset id, which exists only after
        // startRecording(), so it is built here and not in the table.
        run.recorder.pushRaw(test::endedSnapshot(*flow->progress()->session().assetId, QString::fromLatin1(row.state)));
        ASSERT_TRUE(test::spinUntil([&] { return flow->progress()->state() == State::Finished; }));
        settle();

        EXPECT_EQ(textOf("statusText"), u"녹음이 종료됐어요");
        EXPECT_TRUE(shown(row.offered));
        EXPECT_FALSE(shown(row.notOffered));
        EXPECT_EQ(barsShown(), 40);
        click(row.offered);
        if (QByteArray(row.state) == "failed") {
            EXPECT_EQ(run.router->top()->name(), u"dashboard");
            break;
        }
        // Under 30 seconds "녹음 저장" throws the recording away.
        EXPECT_EQ(flow->progress()->state(), State::Idle);
    }
}

} // namespace
} // namespace tavoni
