/*
 * Shows one notice over a large window, checks its look, then tries the ways it could be
 * dismissed. The answer comes through a coroutine: a small helper awaits the dialog's task and
 * writes the result into an optional, so the test can go on driving the window while the dialog is
 * open. That optional stays empty until the notice is answered, and the waits near the end watch
 * it.
 */
#include "app/theme/app_icons.h"
#include "app/theme/palette.h"
#include "app/widgets/screen_dialogs.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QColor>

#include <optional>

namespace tavoni {
namespace {

// The notice dialog over a desktop-sized window, offscreen.
class NoticeDialogUiTest : public test::WidgetWindow
{
public:
    NoticeDialogUiTest() { load("Item { objectName: \"screen\"; anchors.fill: parent }", QSize(1280, 800)); }
};

TEST_F(NoticeDialogUiTest, TheNoticeShowsItsTextsPlainStaysUntilConfirmedAndAnswersTrue)
{
    ModalScreenDialogs dialogs(find("screen"));
    QString body;
    // At anything over 9 px a line, forty lines pass the 360 px limit checked below. The tags
    // would vanish from the screen if the text were taken as markup.
    for (int line = 1; line <= 40; ++line)
        body += QStringLiteral("<b>%1번째 줄</b> 점검 중에는 목록을 새로 받을 수 없어요.\n").arg(line);
    std::optional<bool> confirmed;
    // The task and the pointer come in as parameters because a coroutine keeps its parameters
    // across a suspension, while captures would stay in the lambda object.
    auto take = [](QCoro::Task<bool> shown, std::optional<bool> *into) -> QCoro::Task<void> {
        *into = co_await std::move(shown);
    };
    QCoro::Task<void> taking = take(dialogs.showNotice(QStringLiteral("서비스 점검 안내"), body), &confirmed);

    QQuickItem *confirm = openedPopupItem("dialogAction0");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(findInWindow("dialogTitle")->property("text").toString(), QStringLiteral("서비스 점검 안내"));
    QQuickItem *icon = findInWindow("dialogTitleIcon");
    EXPECT_EQ(icon->property("text").toString(), iconGlyph(IconRole::notice));
    EXPECT_EQ(icon->property("color").value<QColor>(), palette::color(palette::accent));
    QQuickItem *text = findInWindow("dialogBodyText");
    EXPECT_EQ(text->property("text").toString(), body);
    EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText)) << "a server's text never renders markup";
    EXPECT_EQ(text->property("color").value<QColor>(), palette::color(palette::textSecondary));
    EXPECT_LE(findInWindow("dialogBody")->height(), 360.0) << "a long body scrolls";
    EXPECT_LE(findInWindow("dialogActions")->width(), 440.0) << "the dialog stays narrow on a wide window";
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("확인"));
    EXPECT_EQ(findInWindow("dialogAction1"), nullptr) << "one button only";
    saveScreenshot("notice-dialog");

    click(QPoint(20, 20));
    press(Qt::Key_Escape);
    // Passing here means that the whole second ran out without an answer, so this check always
    // costs that second.
    EXPECT_FALSE(test::spinUntil([&] { return confirmed.has_value(); }, std::chrono::seconds(1)))
        << "neither the barrier nor Escape closes a notice";

    click(confirm);
    ASSERT_TRUE(test::spinUntil([&] { return confirmed.has_value(); }));
    EXPECT_TRUE(*confirmed);
}

} // namespace
} // namespace tavoni
