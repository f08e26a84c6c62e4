#include "app/widgets/reading/keep_reading_position.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

namespace tavoni {
namespace {

// A chat 300 px high, newest message (row 0, the answer) at the bottom, older messages 100 px each above it. The
// message at `growing` grows by `grownBy`.
QByteArray chatWith(double answerHeight)
{
    return R"(
        ListView {
            id: chat
            objectName: "chat"
            property real answerHeight: )"
        + QByteArray::number(answerHeight) + R"(
            property int growing: 0
            property real grownBy: 0
            width: 300; height: 300; model: 20
            verticalLayoutDirection: ListView.BottomToTop
            delegate: Rectangle {
                objectName: "message" + index
                width: ListView.view.width
                height: (index === 0 ? ListView.view.answerHeight : 100)
                    + (index === ListView.view.growing ? ListView.view.grownBy : 0)
            }
            KeepReadingPosition { list: chat; slack: 48 }
        })";
}

class KeepReadingPositionTest : public test::WidgetWindow
{
protected:
    void load(double answerHeight)
    {
        ASSERT_TRUE(WidgetWindow::load(chatWith(answerHeight)));
        chat = find("chat");
        drawFrame();
    }

    void drawFrame()
    {
        bool drawn = false;
        const auto connection
            = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&drawn] { drawn = true; });
        window.update();
        EXPECT_TRUE(test::spinUntil([&drawn] { return drawn; }));
        QObject::disconnect(connection);
    }

    /// Scrolls `distance` up from the newest end and lets the frame show it.
    void readAt(double distance)
    {
        const double newest
            = chat->property("originY").toDouble() + chat->property("contentHeight").toDouble() - chat->height();
        chat->setProperty("contentY", newest - distance);
        drawFrame();
    }

    /// Message `index` grows by `growth` and the next frames are drawn.
    void grow(int index, double growth)
    {
        chat->setProperty("growing", index);
        chat->setProperty("grownBy", chat->property("grownBy").toDouble() + growth);
        drawFrame();
        drawFrame();
    }

    double screenTop(const char *name) const { return find(name)->mapToItem(chat, QPointF(0, 0)).y(); }
    double screenBottom(const char *name) const { return screenTop(name) + find(name)->height(); }

    QQuickItem *chat = nullptr;
};

TEST_F(KeepReadingPositionTest, MoreThanTheSlackUpTheMessageAtTheBottomEdgeStaysPut)
{
    struct Case
    {
        const char *what;
        double answerHeight;
        double distance;
        int growing;
        const char *read;
    };
    const Case cases[] = {
        { "the answer grows below an older message", 100, 100, 0, "message1" },
        { "the answer grows out of view", 100, 160, 0, "message2" },
        { "the answer grows while its top is read", 400, 120, 0, "message0" },
        { "the message across the bottom edge grows", 100, 160, 1, "message1" },
        // Growth above the message at the bottom edge pushes older messages up, not the one being read.
        { "a message above the one being read grows", 100, 100, 2, "message1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(c.answerHeight);
        readAt(c.distance);
        const double before = screenTop(c.read);

        for (int step = 0; step < 3; ++step)
            grow(c.growing, 60);

        EXPECT_NEAR(screenTop(c.read), before, 0.5);
    }
}

TEST_F(KeepReadingPositionTest, WithinTheSlackTheListFollowsTheGrowingAnswer)
{
    load(100);
    readAt(30);
    const double before = screenTop("message1");

    grow(0, 60);

    EXPECT_LE(screenTop("message1"), before - 60 + 0.5) << "older messages make room for the answer";
    EXPECT_LE(chat->height() - screenBottom("message0"), 48) << "the end of the answer stays in view";
}

// A short chat in a list 600 px high, laid out as the chat pane's: the two messages start at the top. The question (row
// 1) sits above the answer (row 0), which grows by `grownBy` in one step, as when the sources appear under a finished
// answer.
const QByteArray shortChat = R"(
    Item {
        width: 300; height: 600
        ListView {
            id: chat
            objectName: "chat"
            property int growing: 0
            property real grownBy: 0
            width: parent.width
            height: parent.height
            topMargin: 16
            model: 2
            verticalLayoutDirection: ListView.BottomToTop
            delegate: Rectangle {
                objectName: "message" + index
                width: ListView.view.width
                height: (index === 0 ? 80 : 40) + (index === ListView.view.growing ? ListView.view.grownBy : 0)
            }
            KeepReadingPosition { list: chat; slack: 48 }
            ShortListAtTop { list: chat; margin: 16 }
        }
    })";

TEST_F(KeepReadingPositionTest, AShortChatStartsAtTheTopAndTheNewestEndTakesOverOnceItFillsTheList)
{
    const struct
    {
        double growth;
        double answerTop;
        double answerBottom;
    } cases[] = {
        { 20, 56, 156 },
        { 130, 56, 266 },
        { 400, 56, 536 },
        // Grown past the list, the answer's end keeps to the bottom margin, the newest end.
        { 600, -96, 584 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.growth);
        ASSERT_TRUE(WidgetWindow::load(shortChat));
        chat = find("chat");
        drawFrame();
        ASSERT_NEAR(screenTop("message1"), 16, 0.5);

        grow(0, c.growth);

        EXPECT_NEAR(screenTop("message0"), c.answerTop, 0.5);
        EXPECT_NEAR(screenBottom("message0"), c.answerBottom, 0.5);
    }
}

} // namespace
} // namespace tavoni
