/*
 * Drives a real MainWindow on the screen Qt offers, with placement kept in memory instead of in a
 * file. The tests follow the order of a start: construct the window with its store, apply a
 * placement, then put in a root item, which is what makes the window show. Closing takes the
 * reverse way: the visible window saves its placement, then asks its close hooks in turn. Fakes
 * for the store and the hooks record what the window asked of them.
 */
#include "host/main_window.h"
#include "host/placement_store.h"
#include "host/screens.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>

namespace tavoni::host {
namespace {

using test::spinUntil;

// Keeps the last saved record, so a test can decode it, and counts the saves, so a test can tell
// that none or exactly one took place.
class MemoryPlacementStore : public PlacementStore
{
public:
    QByteArray load() const override { return stored; }
    void save(const QByteArray &record) override
    {
        stored = record;
        ++saves;
    }
    QByteArray stored;
    int saves = 0;
};

// Answers each close request with a fixed decision and adds its name to a list shared by all hooks
// of a case. The list then shows both who was asked and in what order.
class RecordingHook : public CloseHook
{
public:
    RecordingHook(QString name, bool consumes, QStringList &asked)
        : m_name(std::move(name))
        , m_consumes(consumes)
        , m_asked(asked)
    {
    }
    bool onCloseRequested() override
    {
        m_asked.append(m_name);
        return m_consumes;
    }

private:
    QString m_name;
    bool m_consumes;
    QStringList &m_asked;
};

Rect workArea()
{
    return toRect(QGuiApplication::primaryScreen()->availableGeometry());
}

// The app's part: a root item put into the window.
void putRootItem(MainWindow &window)
{
    auto *root = new QQuickItem;
    // The visual parent puts the item into the scene but does not own it. The QObject parent set
    // next is what deletes it together with the content item.
    root->setParentItem(window.contentItem());
    root->setParent(window.contentItem());
}

// A window in the middle of the work area, at the minimum size so it fits the small offscreen screen.
Placement placementInside(bool maximised)
{
    const Rect area = workArea();
    // The size comes from the same function the window's minimum is checked against, so applying
    // this placement needs no enlarging that would change the rectangle.
    const Rect minimum = minimumClientSize(area);
    return { { area.left + 10, area.top + 10, area.left + 10 + minimum.width(), area.top + 10 + minimum.height() },
        true, maximised };
}

TEST(MainWindow, StaysHiddenUntilTheAppPutsItsRootItemIn)
{
    MemoryPlacementStore store;
    MainWindow window(store);
    window.applyPlacement(placementInside(false), true);
    // Running the pending events first shows that the window stays hidden on its own account, not
    // just because a show was still queued.
    test::drainEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.title(), QStringLiteral("Tavoni"));

    putRootItem(window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(spinUntil([&] { return window.hasDrawnFirstFrame(); }));
}

TEST(MainWindow, KeepsTheMinimumClientSizeWithinTheWorkArea)
{
    MemoryPlacementStore store;
    MainWindow window(store);
    const Rect minimum = minimumClientSize(workArea());
    EXPECT_EQ(window.minimumSize(), QSize(int(minimum.width()), int(minimum.height())));
}

TEST(MainWindow, OffersACloseToTheHooksInOrderUntilOneTakesIt)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<QString, bool>> hooks;
        QStringList asked;
        bool staysOpen;
    };
    const Case cases[] = {
        { "no hooks: it closes", {}, {}, false },
        { "nobody takes it: it closes", { { "recorder", false }, { "tray", false } }, { "recorder", "tray" }, false },
        { "the first takes it: the rest are not asked", { { "recorder", true }, { "tray", true } }, { "recorder" },
            true },
        { "a later one takes it", { { "recorder", false }, { "tray", true } }, { "recorder", "tray" }, true },
    };
    for (const Case &c : cases) {
        MemoryPlacementStore store;
        MainWindow window(store);
        window.applyPlacement(placementInside(false), true);
        QStringList asked;
        // The window gets plain pointers, so this vector owns the hooks. Holding each by
        // unique_ptr keeps its address fixed while the vector grows.
        std::vector<std::unique_ptr<RecordingHook>> hooks;
        for (const auto &[name, consumes] : c.hooks) {
            hooks.push_back(std::make_unique<RecordingHook>(name, consumes, asked));
            window.addCloseHook(hooks.back().get());
        }
        putRootItem(window);

        window.close();
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(window.isVisible(), c.staysOpen) << c.what;
        // One save is expected in all four cases, including the two where a hook keeps the window
        // open.
        EXPECT_EQ(store.saves, 1) << c.what << ": saved while visible, before any hook decided";
    }
}

TEST(MainWindow, SavesItsNormalRectangleAndMaximisedStateOnClose)
{
    // Both states use the same normal rectangle. When maximised, the record must still hold that
    // smaller rectangle and not the size on screen, or a later restore would have nothing to go
    // back to.
    for (bool maximised : { false, true }) {
        MemoryPlacementStore store;
        MainWindow window(store);
        const Placement placement = placementInside(maximised);
        window.applyPlacement(placement, true);
        putRootItem(window);
        EXPECT_EQ(window.windowStates().testFlag(Qt::WindowMaximized), maximised);

        window.close();
        const std::optional<PlacementRecord> record = decodePlacement(store.stored);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->normal, placement.rect) << maximised;
        EXPECT_EQ(record->maximised, maximised);
        EXPECT_EQ(record->workArea, workArea());
    }
}

TEST(MainWindow, AHiddenWindowSavesNothing)
{
    MemoryPlacementStore store;
    MainWindow window(store);
    window.applyPlacement(placementInside(false), true);
    putRootItem(window);
    window.hide();
    // Closing and saving directly are both tried on the hidden window, and neither may reach the
    // store.
    window.close();
    window.savePlacement();
    EXPECT_EQ(store.saves, 0);
}

TEST(MainWindow, ASecondStartBringsTheWindowBack)
{
    MemoryPlacementStore store;
    MainWindow window(store);
    window.applyPlacement(placementInside(false), true);

    // Before the app's root is in: the user asked for the app, so it shows anyway.
    window.bringToFront();
    EXPECT_TRUE(window.isVisible());

    // Three states are left in turn: never shown, minimised and hidden. Each needs bringToFront to
    // do something different.
    window.showMinimized();
    window.bringToFront();
    EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowMinimized));

    window.hide();
    window.bringToFront();
    EXPECT_TRUE(window.isVisible());
}

TEST(MainWindow, OnlyTheSizeIsAppliedWhereTheWindowSystemIgnoresPositions)
{
    MemoryPlacementStore store;
    MainWindow window(store);
    const Placement placement = placementInside(false);
    // The placement starts at least 10 away from the work area's corner, so a window still at 0, 0
    // afterwards shows that the position was left alone while the size was taken.
    window.setPosition(0, 0);
    window.applyPlacement(placement, false);
    EXPECT_EQ(window.size(), QSize(int(placement.rect.width()), int(placement.rect.height())));
    EXPECT_EQ(window.position(), QPoint(0, 0));
}

} // namespace
} // namespace tavoni::host
