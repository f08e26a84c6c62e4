/*
 * Opens dialogs and bottom sheets in a test window and checks both their layout and the answers
 * their futures give. A test starts one with AppDialog, AppBottomSheet or ModalHost, which hand
 * back a future at once. It then waits for a named part to appear, acts on it with the mouse or
 * keyboard, and reads the answer last. Buttons are found by position, as "dialogAction0",
 * "dialogAction1" and so on, so the order of the actions is part of what the tests rely on.
 */
#include "app/startup/error_hooks.h"
#include "app/widgets/app_bottom_sheet.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/modal_host.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QQmlComponent>
#include <QTest>

#include <stdexcept>

namespace tavoni {
namespace {

using test::spinUntil;

// The helpers are public because the lambdas in a case table call them through a DialogUiTest
// reference, and a test's derived class may not reach protected members that way.
class DialogUiTest : public test::WidgetWindow
{
public:
    DialogUiTest() { load("Item { objectName: \"screen\"; anchors.fill: parent }"); }

    QQuickItem *screen() const { return find("screen"); }

    QQuickItem *opened(const char *name) { return openedPopupItem(name); }

    // Runs the event loop until the future has finished, so the input that closes the dialog must
    // already have been sent.
    template<typename T> T answer(const async::Future<T> &future)
    {
        EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }));
        return future.result();
    }

    // A point in the window's top left corner, clear of a centred dialog and of a sheet at the
    // bottom.
    void clickBarrier() { click(QPoint(5, 5)); }
};

TEST_F(DialogUiTest, ConfirmAnswersTrueOnlyWhenConfirmed)
{
    struct Case
    {
        const char *name;
        // Each action first calls opened(), also where its result is dropped, so that the dialog
        // is up before the click or key is sent.
        std::function<void(DialogUiTest &)> act;
        bool answer;
    } cases[] = {
        { "confirmed", [](DialogUiTest &t) { t.click(t.opened("dialogAction1")); }, true },
        { "cancelled", [](DialogUiTest &t) { t.click(t.opened("dialogAction0")); }, false },
        { "dismissed by the barrier", [](DialogUiTest &t) { t.opened("dialogTitle"), t.clickBarrier(); }, false },
        { "dismissed by Escape", [](DialogUiTest &t) { t.opened("dialogTitle"), t.press(Qt::Key_Escape); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const async::Future<bool> result
            = AppDialog::confirm(screen(), QStringLiteral("삭제할까요?"), QStringLiteral("되돌릴 수 없어요."));
        c.act(*this);
        EXPECT_EQ(answer(result), c.answer);
    }
}

TEST_F(DialogUiTest, TextInputDismissedOrCancelledAnswersNone)
{
    for (bool byBarrier : { true, false }) {
        SCOPED_TRACE(byBarrier ? "barrier" : "cancel");
        // The field starts with a valid name, so an empty answer can only come from the way the
        // dialog was closed and not from blank text.
        const async::Future<std::optional<QString>> result = AppDialog::textInput(screen(),
            QStringLiteral("이름 바꾸기"), QStringLiteral("새 이름"), QStringLiteral("물리학"), QStringLiteral("저장"));
        if (byBarrier) {
            opened("textInputField");
            clickBarrier();
        } else {
            click(opened("dialogAction0"));
        }
        EXPECT_EQ(answer(result), std::nullopt);
    }
}

TEST_F(DialogUiTest, EnterOnBlankTextDoesNothingAndAWordConfirmsTrimmed)
{
    const async::Future<std::optional<QString>> result = AppDialog::textInput(
        screen(), QStringLiteral("새 폴더"), QStringLiteral("폴더 이름"), std::nullopt, QStringLiteral("만들기"));
    QQuickItem *field = opened("textInputField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus()) << "the field takes the focus as the dialog opens";
    QQuickItem *confirm = findInWindow("dialogAction1");
    EXPECT_FALSE(confirm->isEnabled());

    // Blank text is tried both ways, with Return and with a click on the disabled button, and
    // neither may finish the future.
    type("   ");
    press(Qt::Key_Return);
    EXPECT_FALSE(result.isFinished());
    EXPECT_FALSE(confirm->isEnabled()) << "spaces alone cannot be submitted";
    click(confirm);
    EXPECT_FALSE(result.isFinished());

    // This is added after the three spaces, so the field holds blanks on both sides of the word
    // and the answer shows that both ends are trimmed.
    type("Physics  ");
    EXPECT_TRUE(findInWindow("dialogAction1")->isEnabled());
    press(Qt::Key_Return);
    EXPECT_EQ(answer(result), QStringLiteral("Physics"));
}

TEST_F(DialogUiTest, ANonBlankInitialTextOpensReadyToConfirm)
{
    const async::Future<std::optional<QString>> result = AppDialog::textInput(screen(), QStringLiteral("이름 바꾸기"),
        QStringLiteral("새 이름"), QStringLiteral(" 물리학 "), QStringLiteral("저장"), 20);
    QQuickItem *confirm = opened("dialogAction1");
    EXPECT_TRUE(confirm->isEnabled());
    // The counter counts the text as it stands in the field: three syllables and two spaces make 5
    // of the allowed 20. Trimming happens only in the answer, which has 3.
    EXPECT_EQ(findInWindow("textInputCounter")->property("text").toString(), QStringLiteral("5/20"));
    click(confirm);
    EXPECT_EQ(answer(result), QStringLiteral("물리학"));
}

TEST_F(DialogUiTest, ActionsFillOneRowOrStandAtItsEnd)
{
    // A single action takes the whole width of the row, whereas the three below keep their own
    // widths and stand at its end.
    const async::Future<QVariant> single = AppDialog::show(screen(), QStringLiteral("알림"),
        { AppDialogAction::closing(QStringLiteral("확인"), 1, AppDialogActionVariant::Primary) });
    QQuickItem *only = opened("dialogAction0");
    QQuickItem *row = findInWindow("dialogActions");
    EXPECT_DOUBLE_EQ(only->width(), row->width());
    EXPECT_FALSE(findInWindow("dialogBody")->isVisible()) << "no body, no body gap";
    click(only);
    EXPECT_EQ(answer(single), QVariant(1));

    AppDialogOptions options;
    options.maxWidth = 440;
    options.body = QStringLiteral("무엇을 할까요?");
    // The handler captures this by reference, so it has to live until the dialog has closed.
    int kept = 0;
    const async::Future<QVariant> three = AppDialog::show(screen(), QStringLiteral("선택"),
        {
            AppDialogAction::closing(QStringLiteral("취소"), QVariant(), AppDialogActionVariant::Ghost),
            { QStringLiteral("머무르기"),
                [&kept] {
                    ++kept;
                    // An empty optional means there is no answer yet, which is how a handler runs
                    // and still leaves the dialog open.
                    return std::optional<QVariant>();
                },
                AppDialogActionVariant::Primary },
            AppDialogAction::closing(QStringLiteral("삭제"), QStringLiteral("delete"), AppDialogActionVariant::Danger),
        },
        options);
    QQuickItem *first = opened("dialogAction0");
    QQuickItem *second = findInWindow("dialogAction1");
    QQuickItem *third = findInWindow("dialogAction2");
    row = findInWindow("dialogActions");
    const QPointF rowEnd = row->mapToScene(QPointF(row->width(), 0));
    EXPECT_NEAR(third->mapToScene(QPointF(third->width(), 0)).x(), rowEnd.x(), 0.5) << "right-aligned";
    // The gap is measured from the right edge of the first button to the left edge of the second
    // and has to be 8 px.
    EXPECT_NEAR(second->mapToScene(QPointF(0, 0)).x() - first->mapToScene(QPointF(first->width(), 0)).x(), 8, 0.5);
    EXPECT_NEAR(row->width(), 440 - 48, 0.5) << "the 440 px dialog less its 24 px insets";

    click(second);
    EXPECT_EQ(kept, 1);
    EXPECT_FALSE(three.isFinished()) << "an action that answers nothing keeps the dialog open";
    click(third);
    EXPECT_EQ(answer(three), QVariant(QStringLiteral("delete")));
}

TEST_F(DialogUiTest, ADialogWithoutActionsEndsAtItsBody)
{
    // A dialog whose body holds its own buttons leaves no empty button row (and its gap) below them.
    AppDialogOptions options;
    options.body = QStringLiteral("버튼은 본문 안에 있어요.");
    const async::Future<QVariant> result = AppDialog::show(screen(), QStringLiteral("알림"), {}, options);
    QQuickItem *body = opened("dialogBody");
    QQuickItem *column = body->parentItem();
    // The column must end exactly where the body does; an empty button row would add at least its
    // gap to the height.
    EXPECT_NEAR(column->height(), body->y() + body->height(), 0.5);
    clickBarrier();
    EXPECT_EQ(answer(result), QVariant());
}

// A handler that throws is called from QML's press: the failure becomes a "[ZoneError] " line instead of ending the
// process, and the dialog stays open with its other buttons working.
TEST_F(DialogUiTest, AFailingActionIsLoggedAndTheDialogStaysUsable)
{
    QStringList lines;
    log::setSink([&lines](const QString &line) { lines << line; });
    // The handler is installed after the log sink is in place, and the error line is then read
    // from that sink.
    installZoneErrorHandler();
    const async::Future<QVariant> result = AppDialog::show(screen(), QStringLiteral("내보내기"),
        {
            { QStringLiteral("저장"), []() -> std::optional<QVariant> { throw std::runtime_error("disk full"); },
                AppDialogActionVariant::Primary },
            AppDialogAction::closing(QStringLiteral("닫기"), QStringLiteral("closed"), AppDialogActionVariant::Ghost),
        });

    click(opened("dialogAction0"));
    // The whole list is compared, so the failure must be logged exactly once, with the dialog's
    // tag between the prefix and the exception's text.
    EXPECT_EQ(lines, QStringList { QStringLiteral("[ZoneError] [Dialog] disk full") });
    EXPECT_FALSE(result.isFinished()) << "a failed action answers nothing, so the dialog stays";
    click(findInWindow("dialogAction1"));
    EXPECT_EQ(answer(result), QVariant(QStringLiteral("closed")));

    // Both sinks would outlive this test, and the log sink refers to the local list, so they are
    // cleared before the list goes out of scope.
    async::setErrorSink({});
    log::setSink({});
}

TEST_F(DialogUiTest, ALongBodyScrollsWhileTitleAndButtonsStay)
{
    QString body;
    for (int i = 0; i < 80; ++i)
        body += QStringLiteral("긴 설명이 이어집니다. ");
    const async::Future<bool> result
        = AppDialog::danger(screen(), QStringLiteral("지울까요?"), body, QStringLiteral("삭제"));
    QQuickItem *confirm = opened("dialogAction1");
    QQuickItem *scroller = findInWindow("dialogBody");
    // Content taller than its viewport shows that the body scrolls instead of stretching the
    // dialog.
    EXPECT_GT(scroller->property("contentHeight").toDouble(), scroller->height());
    EXPECT_TRUE(findInWindow("dialogTitleIcon")->isVisible());
    // The lower edge of the button has to stay at least 32 px above the window's bottom, with half
    // a pixel allowed for rounding.
    EXPECT_LE(confirm->mapToScene(QPointF(0, confirm->height())).y(), window.height() - 32 + 0.5);
    click(confirm);
    EXPECT_TRUE(answer(result));
}

TEST_F(DialogUiTest, WithoutAWindowNothingOpensAndTheQuestionIsDismissed)
{
    // Without a window the dialog cannot open, and confirm turns that dismissal into a plain
    // false, so a caller needs no separate case for it.
    QQuickItem loose;
    const async::Future<bool> result = AppDialog::confirm(&loose, QStringLiteral("?"), QStringLiteral("?"));
    EXPECT_FALSE(answer(result));
}

TEST_F(DialogUiTest, ASheetClosesWithItsBodysValueOrNoneWhenDismissed)
{
    QQmlComponent body(&engine);
    // The sheet listens to the body's done signal and closes with the value it carries. The
    // component is shown twice, so each sheet needs its own instance of the body.
    body.setData("import QtQuick\nimport Tavoni.App\nAppButton { objectName: \"sheetPick\"; text: \"고르기\"; "
                 "signal done(var value); onClicked: done(\"picked\") }",
        QUrl());
    const async::Future<QVariant> picked = AppBottomSheet::show(screen(), &body, QStringLiteral("정렬"));
    QQuickItem *title = opened("sheetTitle");
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("정렬"));
    click(findInWindow("sheetPick"));
    EXPECT_EQ(answer(picked), QVariant(QStringLiteral("picked")));

    const async::Future<QVariant> dismissed = AppBottomSheet::show(screen(), &body, QStringLiteral("정렬"));
    opened("sheetTitle");
    clickBarrier();
    EXPECT_FALSE(answer(dismissed).isValid());
}

TEST_F(DialogUiTest, AnUntitledSheetsScrolledBodyStaysClearOfTheHandlesBand)
{
    QQmlComponent body(&engine);
    // Sixty lines of 16 px text come to roughly 960 px or more, enough to make the sheet scroll;
    // the check on "interactive" below confirms it.
    body.setData("import QtQuick\nimport Tavoni.App\nColumn { signal done(var value)\n"
                 "  Repeater { model: 60; Text { text: \"줄 \" + index; font.pixelSize: 16 } } }",
        QUrl());
    const async::Future<QVariant> result = AppBottomSheet::show(screen(), &body, QString());
    QQuickItem *handle = opened("sheetHandle");
    QQuickItem *scroller = findInWindow("sheetScroller");
    ASSERT_TRUE(handle && scroller);
    ASSERT_TRUE(scroller->property("interactive").toBool()) << "the body is longer than the sheet";
    // Scrolling moves the first lines up towards the handle, which is the situation in which they
    // could be drawn over it.
    scroller->setProperty("contentY", 200);
    test::drainEvents();

    const qreal handleBottom = handle->mapToScene(QPointF(0, handle->height())).y();
    EXPECT_GE(scroller->mapToScene(QPointF(0, 0)).y() - handleBottom, 12) << "the body's clip starts below the band";
    EXPECT_TRUE(scroller->clip());
    clickBarrier();
    EXPECT_FALSE(answer(result).isValid());
}

TEST_F(DialogUiTest, ASheetWithSnapHeightsSettlesWhereADragLetsGoOrClosesDraggedLow)
{
    // The sheet is opened through ModalHost so that the snap heights can be passed as an initial
    // property; they are fractions of the window's height.
    const async::Future<QVariant> sheet = ModalHost::open(screen(), QStringLiteral("AppBottomSheet.qml"),
        { { QStringLiteral("snapFractions"), QVariant::fromValue(QList<double> { 0.25, 0.5, 0.95 }) } });
    QQuickItem *handle = opened("sheetHandle");
    ASSERT_TRUE(handle);
    QObject *popup = handle->parentItem();
    // The first step takes the visual parent and the later ones follow QObject ownership, until an
    // object that declares "fraction" is found. That object holds the sheet's current height.
    while (popup && popup->metaObject()->indexOfProperty("fraction") < 0)
        popup = popup->parent();
    ASSERT_TRUE(popup);
    EXPECT_DOUBLE_EQ(popup->property("fraction").toDouble(), 0.5) << "opens at half the window";

    // A slow drag by `dy` pixels from the handle, still for a moment before it lets go.
    const auto slowDrag = [&](int dy) {
        // The position is read again for every drag, because the handle moves with the sheet.
        const QPoint from = centreOf(handle);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&window, from + QPoint(0, dy * step / 10), 40);
        // One more pixel after a 300 ms pause brings the speed close to zero, so the height at
        // release decides where the sheet settles and not a flick.
        QTest::mouseMove(&window, from + QPoint(0, dy + 1), 300);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, dy + 1), 20);
        // The condition is never true, so this runs the event loop for the full 300 ms and lets
        // the sheet settle before its height is read.
        spinUntil([&] { return false; }, std::chrono::milliseconds(300));
    };
    // From 0.5 the sheet is dragged up to about 0.85, which is nearer to 0.95 than to 0.5.
    slowDrag(-int(window.height() * 0.35));
    EXPECT_DOUBLE_EQ(popup->property("fraction").toDouble(), 0.95);
    // From 0.95 it comes down to about 0.35, which is 0.10 away from 0.25 and 0.15 away from 0.5,
    // so it settles at 0.25 and stays open.
    slowDrag(int(window.height() * 0.6));
    EXPECT_DOUBLE_EQ(popup->property("fraction").toDouble(), 0.25);
    EXPECT_FALSE(sheet.isFinished());
    // From 0.25 it drops to about 0.05, below the closing limit of 0.25 / 2 = 0.125.
    slowDrag(int(window.height() * 0.2));
    EXPECT_FALSE(answer(sheet).isValid()) << "dragged below half of the lowest height, it closes";
}

} // namespace
} // namespace tavoni
