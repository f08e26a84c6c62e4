/*
 * Covers three pieces of the detail screen's entry: the notices shown in place of a lecture, the
 * layout handed down to nested items, and the wrapper that records an opened lecture once it was
 * drawn. The notices and the layout are loaded as QML in a test window, while the wrapper is
 * driven from C++ with frames pumped by hand. In the wrapper's tests a setter only prepares a
 * recording, and the next pumped frame carries it out.
 */
#include "app/views/detail/layout/detail_layout_scope.h"
#include "app/views/detail/tabs/opened_on_draw.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/log/log.h"
#include "platform/router/router.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/support/qt_printers.h"
#include "tests/support/two_page_router.h"

#include <QJSEngine>
#include <QQmlContext>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using router::Router;

class DetailNoticeTest : public test::WidgetWindow
{
public:
    QQuickItem *showNotice(const char *type)
    {
        // Set before the load, because the QML below reads `testRouter` while the item is being
        // created.
        engine.rootContext()->setContextProperty(QStringLiteral("testRouter"), &router);
        return load(
            QByteArray(type) + " { objectName: 'notice'; anchors.fill: parent; router: testRouter }", QSize(390, 700));
    }

    Router router { test::twoPageRouter(QStringLiteral("/dashboard")) };
};

TEST_F(DetailNoticeTest, TheNoticesSayWhyAndTheButtonPopsOrElseGoesHome)
{
    const struct
    {
        const char *type;
        const char *key;
        QString message;
    } pages[] = {
        { "DetailNotFoundScaffold", "detail-not-found", QStringLiteral("찾을 수 없어요. 삭제됐을 수 있어요.") },
        { "BookProcessingScaffold", "detail-book-processing",
            QStringLiteral("정리가 끝나면 열 수 있어요 · 끝나면 알림을 보내 드려요") },
    };
    // Each round loads its notice anew, so the one left for the clicks further down is the last
    // loaded.
    for (const auto &page : pages) {
        showNotice(page.type);
        QQuickItem *message = find(page.key);
        ASSERT_TRUE(message) << page.type;
        EXPECT_EQ(message->property("text").toString(), page.message);
        EXPECT_TRUE(message->isVisible());
    }

    // Screenshots are taken only on request through the environment. The notice is loaded again
    // because the loop ended on the other one.
    if (qEnvironmentVariableIsSet("TAVONI_SCREENSHOT_DIR")) {
        showNotice("DetailNotFoundScaffold");
        saveScreenshot("detail_not_found");
    }

    // With two pages on the stack the button can pop, which leaves one page.
    router.pushPage(QStringLiteral("/detail/L1"));
    ASSERT_EQ(router.pages().size(), 2);
    click(find("detail-notice-back"));
    EXPECT_EQ(router.pages().size(), 1);
    EXPECT_EQ(router.locationText(), QStringLiteral("/dashboard"));

    // `go` leaves a single page, so there is nothing to pop and the button has to go home. Both
    // ways end at /dashboard; the page counts asserted before each click are what tell them apart.
    router.go(QStringLiteral("/detail/L2"));
    ASSERT_EQ(router.pages().size(), 1);
    click(find("detail-notice-back"));
    EXPECT_EQ(router.locationText(), QStringLiteral("/dashboard"));
}

TEST_F(DetailNoticeTest, TheLayoutReachesReadersBelowTheScopeOnlyAndOnlyWhenItChanges)
{
    // One reader sits two levels below the scope and the other beside it, so the test sees both
    // that the layout reaches deep items and that it stops at the scope's edge.
    load(R"(
        DetailLayoutScope {
            objectName: "scope"; anchors.fill: parent
            Item { Item { objectName: "deep"; property var seen: DetailLayoutScope.layout } }
        }
        Item { objectName: "outside"; property var seen: DetailLayoutScope.layout }
    )");
    auto *scope = qobject_cast<DetailLayoutScope *>(find("scope"));
    QQuickItem *deep = find("deep");
    QQuickItem *outside = find("outside");
    ASSERT_TRUE(scope && deep && outside);

    const DetailLayout wide { DetailShape::wideOpen, 1000, 360 };
    scope->setLayout(wide);
    EXPECT_EQ(deep->property("seen").value<DetailLayout>(), wide);
    EXPECT_EQ(DetailLayoutScope::peekOf(deep), std::optional(wide));
    EXPECT_TRUE(DetailLayoutScope::keepsTabOnYoutubeSeekNow(deep));
    // Outside a scope the attached property is an invalid value rather than a default layout, and
    // `peekOf` likewise answers with nothing.
    EXPECT_FALSE(outside->property("seen").isValid());
    EXPECT_EQ(DetailLayoutScope::peekOf(outside), std::nullopt);
    EXPECT_FALSE(DetailLayoutScope::keepsTabOnYoutubeSeekNow(outside));

    DetailLayoutScopeAttached *reader = DetailLayoutScope::of(deep);
    int changes = 0;
    // The scope's teardown after this body still signals readers: the counter must not outlive its count.
    QObject counting;
    QObject::connect(reader, &DetailLayoutScopeAttached::changed, &counting, [&changes] { ++changes; });
    // Setting an equal layout must not signal. The next one differs only in its last number, 400
    // instead of 360, and that is enough for one signal.
    scope->setLayout(wide);
    EXPECT_EQ(changes, 0);
    scope->setLayout({ DetailShape::wideOpen, 1000, 400 });
    EXPECT_EQ(changes, 1);
}

// The wrapper on hand-drawn frames, recording into a list.
class OpenedOnDrawTest : public ::testing::Test
{
protected:
    // Hands the wrapper its frames and its recorder directly, in place of what a run would supply.
    void SetUp() override
    {
        wrapper.use(frames, [this](const QString &id) { recorded << id; });
    }

    ManualFrameScheduler frames;
    OpenedOnDraw wrapper;
    QStringList recorded;
};

TEST_F(OpenedOnDrawTest, RecordsOnceAfterTheFrameThatShowedItEligible)
{
    wrapper.setLectureId(QStringLiteral("L1"));
    wrapper.setEligible(true);
    // Being eligible is not enough; the id is recorded only after a frame.
    EXPECT_TRUE(recorded.isEmpty());
    frames.pump();
    EXPECT_EQ(recorded, QStringList { QStringLiteral("L1") });

    // Turning eligibility off and on again does not record the same id twice.
    wrapper.setEligible(false);
    wrapper.setEligible(true);
    frames.pump();
    EXPECT_EQ(recorded, QStringList { QStringLiteral("L1") });

    // Eligibility is still on, so the new id alone prepares a recording. The second pump shows
    // that it happens once.
    wrapper.setLectureId(QStringLiteral("L2"));
    frames.pump();
    frames.pump();
    EXPECT_EQ(recorded, (QStringList { QStringLiteral("L1"), QStringLiteral("L2") }));
}

TEST_F(OpenedOnDrawTest, TakenBackBeforeTheFrameItTriesAgainAtTheNextEligibleBuild)
{
    wrapper.setLectureId(QStringLiteral("L1"));
    wrapper.setEligible(true);
    // Withdrawn before any frame came, so the pump records nothing. The id's one recording is not
    // used up either, as the next turn shows.
    wrapper.setEligible(false);
    frames.pump();
    EXPECT_TRUE(recorded.isEmpty());

    wrapper.setEligible(true);
    EXPECT_TRUE(recorded.isEmpty());
    frames.pump();
    EXPECT_EQ(recorded, QStringList { QStringLiteral("L1") });
}

TEST_F(OpenedOnDrawTest, AClaimThatAnswersFalseRecordsNothingEver)
{
    QJSEngine js;
    // A counter in the script's global object tells how often the claim was called, which the
    // empty list alone could not.
    js.globalObject().setProperty(QStringLiteral("asked"), 0);
    wrapper.setClaim(js.evaluate(QStringLiteral("(function () { asked += 1; return false; })")));
    wrapper.setLectureId(QStringLiteral("B1"));
    wrapper.setEligible(true);
    frames.pump();
    wrapper.setEligible(false);
    wrapper.setEligible(true);
    frames.pump();
    EXPECT_TRUE(recorded.isEmpty());
    // Two eligible turns and two frames led to a single question, so a refusal is final for that
    // id.
    EXPECT_EQ(js.globalObject().property(QStringLiteral("asked")).toInt(), 1);

    // The refusal belonged to B1. With a claim that agrees and a new id, B2 is recorded although
    // eligibility was not set again.
    wrapper.setClaim(js.evaluate(QStringLiteral("(function () { return true; })")));
    wrapper.setLectureId(QStringLiteral("B2"));
    frames.pump();
    EXPECT_EQ(recorded, QStringList { QStringLiteral("B2") });
}

TEST(OpenedOnDrawOutsideARunTest, SaysInTheLogThatItWillNeverRecord)
{
    // The using-declarations make these two steps callable from the test, which has no QML engine
    // to call them.
    struct Built : OpenedOnDraw
    {
        using OpenedOnDraw::classBegin;
        using OpenedOnDraw::componentComplete;
    } wrapper;
    QStringList logged;
    log::setSink([&](const QString &line) { logged << line; });

    // The calls follow the order in which a QML engine builds an item: begin, set properties,
    // complete. `use` is not called, so the wrapper has no frames or recorder.
    wrapper.classBegin();
    wrapper.setLectureId(QStringLiteral("L1"));
    wrapper.setEligible(true);
    wrapper.componentComplete();
    // The sink refers to the local list, so it is removed before that list goes out of scope.
    log::setSink({});

    EXPECT_EQ(logged, QStringList { QStringLiteral("[OpenedOnDraw] no run serves this item") });
}

} // namespace
} // namespace tavoni
