/*
 * Exercises the dialog that asks which sound to record, in a window, with a fake recorder
 * answering on the far end of a channel pair. A typical test scripts the host's answer first,
 * starts the dialog's coroutine without awaiting it, works the pop-up through its items' object
 * names, and awaits the task last to read the choice. The host is asked before anything opens, so
 * a failed listing or a vanished screen ends the task with no dialog shown. Leaving the dialog
 * without choosing gives an empty optional, while a failed listing is thrown to the caller.
 */
#include "app/views/recording/desktop_input_dialog.h"

#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "app/services/recording/desktop_recording_error.h"
#include "app/services/recording/native_recording_service.h"
#include "platform/channels/messenger.h"
#include "tests/app/services/recording/recorder_test_values.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/qt_printers.h"

#include <QAbstractItemModel>

#include <memory>

namespace tavoni {
namespace {

using test::listOf;
using test::mapOf;

// The service wants a hold when it is constructed. No recording is started in these tests, so the
// call is simply ignored.
class NoHold final : public RecordingHold
{
public:
    void holdWhileRecording(const QString &, bool) override { }
};

/// The dialog over a 1280 x 800 window, asking a fake recorder on the other end of the channel.
class DesktopInputDialogTest : public test::WidgetWindow
{
public:
    // The single empty item serves as the dialog's context. The window is large enough to leave
    // the point (5, 5) outside the dialog, which the barrier case below relies on.
    DesktopInputDialogTest() { load("Item { objectName: \"screen\"; anchors.fill: parent }", QSize(1280, 800)); }

    QQuickItem *screen() const { return find("screen"); }
    // An absent item reads as "(missing)", so a comparison fails with a readable text instead of
    // dereferencing null.
    QString textOf(const char *name) const
    {
        QQuickItem *item = findInWindow(name);
        return item ? item->property("text").toString() : QStringLiteral("(missing)");
    }
    // False for a hidden item and for one that does not exist at all; a test that expects false
    // cannot tell the two apart.
    bool shows(const char *name) const
    {
        QQuickItem *item = findInWindow(name);
        return item && item->isVisible();
    }
    // There is no null check here, so the dialog must be open. dialogAction1 is the choosing
    // button, dialogAction0 the cancelling one.
    bool actionEnabled() const { return findInWindow("dialogAction1")->isEnabled(); }
    /// Chooses entry `index` of the drop-down `selector` as a press on that entry does: the drop-down tells it
    /// as activated. (Offscreen, a synthetic press on an entry of a freshly opened list does not always land.)
    void pick(const char *selector, int index)
    {
        QQuickItem *item = findInWindow(selector);
        // A failed ASSERT returns from this helper alone; the calling test runs on to its next
        // line.
        ASSERT_TRUE(item && item->isVisible()) << selector;
        QMetaObject::invokeMethod(item, "activated", Q_ARG(int, index));
        test::drainEvents();
    }
    /// The texts of the drop-down `selector`'s entries.
    QStringList entriesOf(const char *selector) const
    {
        // Reading the model instead of the drawn entries works while the list is closed. A
        // property that holds no item model gives null, which ends the loop at once and returns an
        // empty list.
        auto *model = findInWindow(selector)->property("model").value<QAbstractItemModel *>();
        QStringList texts;
        for (int row = 0; model && row < model->rowCount(); ++row)
            texts.append(model->index(row, 0).data().toString());
        return texts;
    }

    // Declaration order matters: the recorder and the service are built on the two ends of the
    // pair, so the pair has to be constructed before them and destroyed after them.
    channels::MessengerPair pair;
    test::FakeRecorder recorder { pair.host() };
    NoHold hold;
    NativeRecordingService service { &pair.app(), hold, *container.read(listParseLedgerProvider) };
};

TEST_F(DesktopInputDialogTest, EntriesFollowTheHostsListsAndAnApplicationMustBePickedBeforeChoosing)
{
    // Two entries are to be dropped, the first microphone and the application with id 0. The
    // banner counts them per list, hence 1 and 1 below, and the selectors show what remains.
    recorder.setInputSources(mapOf({
        { "microphones",
            listOf({ mapOf({ { "id", "" }, { "name", "빈 아이디" } }),
                mapOf({ { "id", "mic-usb" }, { "name", "USB 마이크" } }) }) },
        { "applications",
            listOf({ mapOf({ { "id", std::int64_t(4242) }, { "name", "<b>강의</b> 창" } }),
                mapOf({ { "id", std::int64_t(0) }, { "name", "프로세스 없음" } }) }) },
        { "supportsSystemAudio", true },
    }));
    // The task is kept, not awaited: it finishes when the dialog closes, and the test has to work
    // the dialog in the meantime.
    QCoro::Task<std::optional<DesktopRecordingInput>> chosen = showDesktopInputDialog(screen(), service);

    ASSERT_TRUE(openedPopupItem("kindSelector"));
    EXPECT_EQ(textOf("dialogTitle"), QStringLiteral("녹음할 소리"));
    EXPECT_EQ(findInWindow("listDropBanner")->property("message").toString(),
        QStringLiteral("녹음 마이크 1개·녹음 앱 1개를 불러오지 못했어요"));
    EXPECT_EQ(entriesOf("kindSelector"),
        (QStringList {
            QStringLiteral("마이크"), QStringLiteral("선택한 앱 소리"), QStringLiteral("컴퓨터 전체 소리") }));
    // The microphone list begins with an entry for the system's default, so the host's first
    // usable microphone sits at index 1. The application list has no such entry and starts at
    // index 0.
    EXPECT_EQ(entriesOf("microphoneSelector"),
        (QStringList { QStringLiteral("시스템 기본 마이크"), QStringLiteral("USB 마이크") }));
    EXPECT_EQ(entriesOf("applicationSelector"), QStringList { QStringLiteral("<b>강의</b> 창") });
    EXPECT_TRUE(shows("microphoneSelector"));
    EXPECT_EQ(textOf("microphoneSelectorText"), QStringLiteral("시스템 기본 마이크"));
    EXPECT_FALSE(shows("applicationSelector"));
    EXPECT_FALSE(shows("includeMicrophone"));
    EXPECT_TRUE(shows("inputNote"));
    EXPECT_FALSE(shows("systemSoundNote"));

    // With all three kinds offered, index 1 is the sound of a chosen application. Without
    // applications the same index means the computer's whole sound, as in the next test.
    pick("kindSelector", 1);
    EXPECT_TRUE(shows("applicationSelector"));
    EXPECT_EQ(textOf("applicationSelectorText"), QStringLiteral("녹음할 앱 선택"));
    EXPECT_TRUE(shows("includeMicrophone"));
    EXPECT_FALSE(shows("microphoneSelector"));
    EXPECT_FALSE(actionEnabled());
    click(findInWindow("dialogAction1"));
    test::drainEvents();
    EXPECT_TRUE(shows("kindSelector")) << "a disabled \"선택\" leaves the dialog open";

    pick("applicationSelector", 0);
    QQuickItem *title = findInWindow("applicationSelectorText");
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("<b>강의</b> 창"));
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText) << "a window title is never markup";
    // Asserted because a disabled button would leave the dialog open, and the await below would
    // then have no answer to wait for.
    ASSERT_TRUE(actionEnabled());
    click(findInWindow("dialogAction1"));

    const std::optional<DesktopRecordingInput> input = test::await(std::move(chosen));
    ASSERT_TRUE(input);
    EXPECT_EQ(*input,
        (DesktopRecordingInput {
            QStringLiteral("application"), 4242, std::nullopt, false, QStringLiteral("<b>강의</b> 창") }));
}

TEST_F(DesktopInputDialogTest, TheCheckBoxMixesTheMicrophoneIntoTheComputersSound)
{
    // Without an "applications" key that kind is not offered at all, leaving two entries. A
    // missing key is not counted as a loss either, so no banner appears.
    recorder.setInputSources(mapOf({
        { "microphones", listOf({ mapOf({ { "id", "mic-usb" }, { "name", "USB 마이크" } }) }) },
        { "supportsSystemAudio", true },
    }));
    QCoro::Task<std::optional<DesktopRecordingInput>> chosen = showDesktopInputDialog(screen(), service);
    ASSERT_TRUE(openedPopupItem("kindSelector"));
    EXPECT_EQ(
        entriesOf("kindSelector"), (QStringList { QStringLiteral("마이크"), QStringLiteral("컴퓨터 전체 소리") }));
    EXPECT_FALSE(shows("listDropBanner"));

    pick("kindSelector", 1);
    EXPECT_TRUE(shows("systemSoundNote"));
    EXPECT_FALSE(shows("microphoneSelector"));
    click(findInWindow("includeMicrophone"));
    EXPECT_TRUE(shows("microphoneSelector"));
    // Index 1 skips the system default and takes the USB microphone, whose id "mic-usb" then
    // appears in the answer next to the kind "system".
    pick("microphoneSelector", 1);
    EXPECT_EQ(textOf("microphoneSelectorText"), QStringLiteral("USB 마이크"));
    click(findInWindow("dialogAction1"));

    const std::optional<DesktopRecordingInput> input = test::await(std::move(chosen));
    EXPECT_EQ(input,
        (DesktopRecordingInput { QStringLiteral("system"), std::nullopt, QStringLiteral("mic-usb"), true,
            QStringLiteral("컴퓨터 전체 소리") }));
}

TEST_F(DesktopInputDialogTest, CancellingOrDismissingAnswersNone)
{
    const struct
    {
        const char *name;
        std::function<void(DesktopInputDialogTest &)> leave;
    } cases[] = {
        { "취소", [](DesktopInputDialogTest &t) { t.click(t.findInWindow("dialogAction0")); } },
        { "Escape", [](DesktopInputDialogTest &t) { t.press(Qt::Key_Escape); } },
        { "barrier", [](DesktopInputDialogTest &t) { t.click(QPoint(5, 5)); } },
    };
    recorder.setInputSources(mapOf({ { "supportsSystemAudio", true } }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QCoro::Task<std::optional<DesktopRecordingInput>> chosen = showDesktopInputDialog(screen(), service);
        ASSERT_TRUE(openedPopupItem("kindSelector"));
        // A kind is picked before leaving, so the empty answer shows that a choice already made is
        // dropped too.
        pick("kindSelector", 1);
        c.leave(*this);
        EXPECT_EQ(test::await(std::move(chosen)), std::nullopt);
    }
}

TEST_F(DesktopInputDialogTest, AFailedListingReachesTheCallerAndOpensNothing)
{
    // The first case carries an error code that has its own sentence. The second sends a text
    // where a list belongs, and the user gets the general sentence about a failed start.
    const struct
    {
        const char *name;
        std::function<void(test::FakeRecorder &)> script;
        QString shown;
    } cases[] = {
        { "an error answer of the host",
            [](test::FakeRecorder &r) {
                r.failNext(QStringLiteral("getInputSources"), QStringLiteral("AUDIO_SOURCE_UNAVAILABLE"),
                    QStringLiteral("입력을 찾지 못했습니다."));
            },
            QStringLiteral(
                "선택한 녹음 입력을 사용할 수 없어요. 앱이나 마이크를 연결한 뒤 입력을 다시 선택해주세요.") },
        { "lists that are not lists",
            [](test::FakeRecorder &r) {
                r.answerNext(QStringLiteral("getInputSources"), mapOf({ { "applications", "Slides" } }));
            },
            QStringLiteral("녹음을 시작하지 못했어요. 입력 장치와 녹음 권한을 확인하고 다시 시도해주세요.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.script(recorder);
        std::exception_ptr failure;
        try {
            // Awaiting rethrows what the coroutine threw. It is caught as an exception_ptr because
            // desktopRecordingError() takes one.
            test::await(showDesktopInputDialog(screen(), service));
        } catch (...) {
            failure = std::current_exception();
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(desktopRecordingError(failure), c.shown);
        // Gives a dialog that was wrongly queued the chance to appear before its absence is
        // checked.
        test::drainEvents();
        EXPECT_FALSE(findInWindow("kindSelector"));
    }
}

TEST_F(DesktopInputDialogTest, AScreenGoneWhileTheHostWasAskedGetsNoDialog)
{
    auto context = std::make_unique<QQuickItem>(screen());
    QCoro::Task<std::optional<DesktopRecordingInput>> chosen = showDesktopInputDialog(context.get(), service);
    // A QCoro task runs eagerly up to its first suspension, so the question to the host is already
    // on its way. Its answer needs the event loop, which has not run yet, so the item is gone
    // before the answer arrives.
    context.reset();

    EXPECT_EQ(test::await(std::move(chosen)), std::nullopt);
    test::drainEvents();
    EXPECT_FALSE(findInWindow("kindSelector"));
    ASSERT_EQ(recorder.calls().size(), 1);
    EXPECT_EQ(recorder.calls()[0].method, u"getInputSources") << "the host was asked all the same";
}

} // namespace
} // namespace tavoni
