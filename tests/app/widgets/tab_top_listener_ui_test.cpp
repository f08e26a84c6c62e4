/*
 * Checks how a request to send a list to its top travels from TabTopNotifier to a TabTopListener
 * in QML, first with the plain predicate tabTopRequestReaches and then in a live scene. The
 * listener sits in a Loader inside a page item, while the probe that counts what it hears lives
 * outside that Loader, so the count can still be read when the tab is gone. The page's route
 * property ties the scene to a router; while it is null, the tab counts as being in front.
 */
#include "app/navigation/front_route.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/widgets/tab_top_listener.h"
#include "platform/router/router.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/two_page_router.h"

#include <gtest/gtest.h>

#include <QQmlContext>

namespace tavoni {
namespace {

using router::Router;

TEST(TabTopFilterTest, OnlyARequestForThisLecturesTabReachesAMountedTabInFront)
{
    const TabTopRequest request { QStringLiteral("A"), 4, TabTopTarget::script };
    struct Case
    {
        const char *name;
        QString lectureId;
        TabTopTarget target;
        bool mounted, front;
        bool reaches;
    };
    // Each later row differs from the first in one argument, so a refusal can be put down to that
    // argument alone.
    const Case cases[] = {
        { "its lecture and tab", QStringLiteral("A"), TabTopTarget::script, true, true, true },
        { "another lecture's script", QStringLiteral("B"), TabTopTarget::script, true, true, false },
        { "the same lecture's notes", QStringLiteral("A"), TabTopTarget::notes, true, true, false },
        { "a covered screen", QStringLiteral("A"), TabTopTarget::script, true, false, false },
        { "a tab no longer mounted", QStringLiteral("A"), TabTopTarget::script, false, true, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabTopRequestReaches(request, c.lectureId, c.target, c.mounted, c.front), c.reaches) << c.name;
    // Lecture and target match, and the tab is mounted and in front, so the refusal can only come
    // from the target being none.
    EXPECT_FALSE(tabTopRequestReaches(
        { QStringLiteral("A"), 5, TabTopTarget::none }, QStringLiteral("A"), TabTopTarget::none, true, true))
        << "a tab without a list is never sent to its top";
}

// A script tab of the lecture `lecture` inside a page item whose `route` the test sets.
const QByteArray kTab = R"(
    property string lecture: "A"
    property int scriptTarget: scriptValue
    QtObject { id: probe; objectName: "probe"; property int heard: 0 }
    Item {
        objectName: "page"
        property QtObject route: null
        Loader {
            objectName: "loader"
            sourceComponent: Item {
                objectName: "tab"
                TabTopListener { lectureId: lecture; target: scriptTarget; onTop: probe.heard++ }
            }
        }
    }
)";

class TabTopListenerTest : public test::WidgetWindow
{
protected:
    void SetUp() override { tabTop = container.read(tabTopProvider); }

    void show()
    {
        // The context property has to exist before the load, because the scene's scriptTarget
        // binding reads scriptValue while the root is being created.
        engine.rootContext()->setContextProperty(QStringLiteral("scriptValue"), int(TabTopTarget::script));
        ASSERT_TRUE(load(kTab));
        page = find("page");
        ASSERT_TRUE(page && find("tab"));
    }
    // The route goes in as a plain QObject pointer because the QML property is declared as
    // QtObject.
    void onPage(router::RoutePage *route) { page->setProperty("route", QVariant::fromValue<QObject *>(route)); }
    int heard() const { return findObject("probe")->property("heard").toInt(); }
    void requestScript(const char *lecture = "A")
    {
        tabTop->request(QString::fromLatin1(lecture), TabTopTarget::script);
    }

    TabTopNotifier *tabTop = nullptr;
    QQuickItem *page = nullptr;
    Router router { test::twoPageRouter(QStringLiteral("/detail/A")) };
};

TEST_F(TabTopListenerTest, EveryNewRequestForItsLectureAndTabReachesItAndNoOther)
{
    show();
    // Three requests with the same content must count as three, so a listener that compared only
    // lecture and target with the last request would fail here.
    requestScript();
    requestScript();
    requestScript();
    EXPECT_EQ(heard(), 3) << "a third tap sends the list to its top again";

    requestScript("B");
    tabTop->request(QStringLiteral("A"), TabTopTarget::notes);
    EXPECT_EQ(heard(), 3);

    // The listener's lectureId is bound to this property, so the mounted tab now answers to B
    // without being made again.
    root->setProperty("lecture", QStringLiteral("B"));
    requestScript("B");
    EXPECT_EQ(heard(), 4);
}

TEST_F(TabTopListenerTest, TheRequestStandingWhenItStartsIsNotForIt)
{
    requestScript();
    show();
    test::drainEvents();
    EXPECT_EQ(heard(), 0);
}

TEST_F(TabTopListenerTest, RequestsMadeWhileAPageOrADialogCoversTheScreenAreDroppedNotKept)
{
    show();
    onPage(router.top());
    ASSERT_TRUE(isFrontRoute(find("tab")));
    requestScript();
    EXPECT_EQ(heard(), 1);

    router.pushPage(QStringLiteral("/dashboard"));
    EXPECT_FALSE(isFrontRoute(find("tab")));
    requestScript();
    router.pop();
    // Draining after the page is uncovered gives a request that had been kept the chance to arrive
    // late; the count staying at 1 shows that it was dropped.
    test::drainEvents();
    EXPECT_EQ(heard(), 1);

    const int dialog = router.beginDialog();
    EXPECT_FALSE(isFrontRoute(find("tab")));
    requestScript();
    router.endDialog(dialog);
    test::drainEvents();
    EXPECT_EQ(heard(), 1);

    requestScript();
    EXPECT_EQ(heard(), 2) << "once uncovered, new requests reach it";
}

TEST_F(TabTopListenerTest, AGoneTabHearsNothing)
{
    show();
    find("loader")->setProperty("active", false);
    // A Loader may leave the deletion of its item to the event loop, so the tab is gone for
    // certain only after draining.
    test::drainEvents();
    ASSERT_EQ(find("tab"), nullptr);
    requestScript();
    EXPECT_EQ(heard(), 0);
}

TEST(FrontRouteTest, AnItemOutsideEveryPageIsInFrontAndNoItemIsNot)
{
    QQuickItem loose;
    EXPECT_TRUE(isFrontRoute(&loose));
    EXPECT_EQ(routePageOf(&loose), nullptr);
    EXPECT_FALSE(isFrontRoute(nullptr));
}

} // namespace
} // namespace tavoni
