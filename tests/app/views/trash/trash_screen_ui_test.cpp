/*
 * Loads the trash screen in a 1280×800 window over the fake backend and checks what is laid out:
 * rows, day texts and colours, notices, tabs and the embedded form. Tests seed the backend, call
 * show(), then wait for the expected number of visible rows, because the lists arrive after the
 * window is up. The window holds the container the lists live in, so it must go before the bed's
 * backend does.
 */
#include "app/views/trash/trash_controller.h"
#include "tests/app/views/trash/trash_test_bed.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QColor>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;

/// A window of its own for a fixture that is already a test.
class TrashWindow final : public WidgetWindow
{
public:
    using WidgetWindow::WidgetWindow;
    // gtest declares TestBody() pure virtual, so a fixture created by hand needs one; gtest does
    // not run this object, and the body stays empty.
    void TestBody() override { }
};

/// The trash screen on screen at 1280×800 against the fake backend's library and chat routes.
class TrashScreenUiTest : public TrashTestBed
{
protected:
    void TearDown() override
    {
        // Left to the destructor, `ui` would outlive the backend that the bed's TearDown()
        // removes.
        ui.reset();
        TrashTestBed::TearDown();
    }

    void show(bool embedded)
    {
        // `ui` is read at each reload, not here, where the new window has yet to be assigned.
        ui = std::make_unique<TrashWindow>(trashOverrides([this] { return ui ? &ui->container : nullptr; }));
        const QByteArray qml = QByteArray("TrashScreen { objectName: \"screen\"; anchors.fill: parent; route: null; ")
            + "embedded: " + (embedded ? "true" : "false") + " }";
        ASSERT_TRUE(ui->load(qml, QSize(1280, 800)));
    }
    // Null if the screen has no object of that name or it is of another type.
    TrashController *state() const { return qobject_cast<TrashController *>(ui->findObject("trashState")); }
    void settle()
    {
        // The condition never holds, so this is a plain 400 ms pause that still handles events,
        // for the picture to come to rest before a screenshot.
        spinUntil([] { return false; }, 400ms);
    }

    std::unique_ptr<TrashWindow> ui;
};

TEST_F(TrashScreenUiTest, ThePageListsLecturesAndChatsInAColumnWithTheirDays)
{
    trashLecture("L1", "세포 분열과 유전", 60h);
    trashLecture("L2", "광합성의 두 단계", 636h);
    // Built by hand because trashLecture() writes a completed task without a failure message. Its
    // 708 h are 29.5 days, which leaves half a day and reads as today.
    fakebackend::FakeTask failed;
    failed.id = "L3";
    failed.title = "중간고사 대비 특강";
    failed.status = "failed";
    failed.createdAt = "2026-01-01T00:00:00Z";
    failed.failureMessage = "음성을 인식하지 못했어요.";
    failed.deletedAt = QDateTime::currentDateTimeUtc().addSecs(-708 * 3600).toString(Qt::ISODate).toStdString();
    server->library.addTask(server->user, failed);
    trashChat("", { "세포 분열과 유전" }, 1);
    trashChat("모든 강의 복습 질문", {}, 12, "unified");

    show(false);
    ASSERT_TRUE(spinUntil([&] { return ui->findAllVisible("trashItem").size() == 3; }));
    EXPECT_TRUE(ui->find("trashHeader")->isVisible());
    EXPECT_EQ(
        ui->find("trashNotice")->property("text").toString(), QStringLiteral("삭제된 강의는 30일 후 영구 삭제됩니다."));
    const QList<QQuickItem *> rows = ui->findAllVisible("trashItem");
    EXPECT_DOUBLE_EQ(rows.first()->width(), 820);
    // The 820 wide column is centred: (1280 - 820) / 2 = 230.
    EXPECT_DOUBLE_EQ(rows.first()->mapToScene(QPointF(0, 0)).x(), 230);
    const QList<QQuickItem *> days = ui->findAllVisible("trashDays");
    ASSERT_EQ(days.size(), 3);
    // In seeding order, which is also latest deletion first: grey at 27 days, red at 3 and at 0.
    const struct
    {
        const char *text;
        QColor colour;
    } expected[] = {
        { "27일 후 삭제", QColor(0xFF9E9E9E) },
        { "3일 후 삭제", QColor(0xFFEF4444) },
        { "오늘 영구 삭제 예정", QColor(0xFFEF4444) },
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(days[i]->property("text").toString(), QString::fromUtf8(expected[i].text));
        EXPECT_EQ(days[i]->property("color").value<QColor>(), expected[i].colour);
    }
    EXPECT_TRUE(ui->findAllVisible("trashItemFailure").size() == 1);
    settle();
    ui->saveScreenshot("trash_lectures");

    state()->setTabValue(int(TrashTab::chats));
    ASSERT_TRUE(spinUntil([&] { return ui->findAllVisible("trashedChatItem").size() == 2; }));
    EXPECT_EQ(
        ui->find("trashNotice")->property("text").toString(), QStringLiteral("삭제된 채팅은 30일 후 영구 삭제됩니다."));
    QStringList titles;
    for (QQuickItem *title : ui->findAllVisible("trashedChatTitle"))
        titles << title->property("text").toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("제목 없는 채팅")));
    settle();
    ui->saveScreenshot("trash_chats");
}

TEST_F(TrashScreenUiTest, TheEmbeddedFormHasNoHeaderButTheSameTabsAndLists)
{
    trashLecture("L1", "세포 분열과 유전", 60h);
    show(true);
    ASSERT_TRUE(spinUntil([&] { return ui->findAllVisible("trashItem").size() == 1; }));
    EXPECT_FALSE(ui->find("trashHeader")->isVisible());
    EXPECT_FALSE(ui->find("trashBack")->isVisible());
    EXPECT_TRUE(ui->find("trashTabs")->isVisible());
    EXPECT_DOUBLE_EQ(ui->find("trashTabs")->mapToScene(QPointF(0, 0)).y(), 0);

    // A pull on the top of the list reloads it.
    const int fetched = server->library.requestCount("GET", "/api/v1/tasks/archived");
    QPoint at(640, 200);
    QTest::mousePress(&ui->window, Qt::LeftButton, {}, at);
    // Twenty moves of 12 pixels, 16 ms apart, drag from y 200 to 440. The indicator is checked
    // with the button still down, before the release.
    for (int step = 0; step < 20; ++step) {
        at.ry() += 12;
        QTest::mouseMove(&ui->window, at, 16);
    }
    EXPECT_TRUE(ui->find("trashPullIndicator")->isVisible());
    QTest::mouseRelease(&ui->window, Qt::LeftButton, {}, at, 16);
    EXPECT_TRUE(spinUntil([&] { return server->library.requestCount("GET", "/api/v1/tasks/archived") > fetched; }));
    EXPECT_TRUE(spinUntil([&] { return ui->findAllVisible("trashItem").size() == 1; }));
}

} // namespace
} // namespace tavoni::test
