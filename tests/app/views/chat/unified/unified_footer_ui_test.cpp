/*
 * Drives the answer footer and the scope picker as real QML in a test window, with clicks and
 * screenshots. The footer receives a router and an answer from the test and looks lectures up in a
 * provider overridden to list a single one, so a click ends in navigation, a snack bar message or
 * nothing. The picker runs as a spawned coroutine whose result the test waits for after clicking
 * an entry. Loading, layout and popups finish asynchronously, so the tests spin the event loop
 * until a condition holds before they click or measure.
 */
#include "app/providers/lecture_list_provider.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/chat/unified/unified_answer_sources.h"
#include "app/views/chat/unified/unified_scope_picker.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/async/timers.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/two_page_router.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavoni {
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Only "bio" is listed. A source that points at "chem" therefore has an id but no lecture in the
// list, which is a different case from a source without an id.
QCoro::Task<QList<Lecture>> listedLectures()
{
    Lecture biology;
    biology.id = QStringLiteral("bio");
    biology.title = u("생물");
    co_return QList<Lecture> { biology };
}

// The start time follows from the rank: rank 1 starts at 30 seconds and is shown as 00:30.
ChatSource sourceOf(qint64 rank, std::optional<QString> lectureId, const char *lectureTitle, const char *section)
{
    ChatSource source;
    source.rank = rank;
    source.lectureId = std::move(lectureId);
    source.lectureTitle = u(lectureTitle);
    source.sectionTitle = u(section);
    source.startSeconds = 30 * rank;
    return source;
}

// Replaces the lecture list provider for the whole window, so the QML under test and the test's
// own container.read see the same list.
class UnifiedFooterUiTest : public test::WidgetWindow
{
public:
    UnifiedFooterUiTest()
        : WidgetWindow(state::Overrides().with(lectureListProvider, [](state::Ref &) {
            return new LectureListNotifier(
                {}, async::timers(), [] { return listedLectures(); }, []() -> QCoro::Task<void> { co_return; });
        }))
    {
    }

    // Rows share an object name, so the text picks one out. The match is exact and on the text as
    // drawn, which for a section title is without its heading marks. Returns null when nothing
    // matches.
    QQuickItem *visibleNamed(const char *name, const QString &text)
    {
        for (QQuickItem *item : findAllVisible(name)) {
            if (item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    }

    /// Every visible item named `name` in the window, sheets included, in layout order.
    QList<QQuickItem *> visibleInWindow(const char *name)
    {
        QList<QQuickItem *> found;
        // A std::function, because the lambda has to call itself. Each parent is added before its
        // children, and the search goes on below items that do not match.
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *from) {
            for (QQuickItem *child : from->childItems()) {
                if (child->objectName() == QLatin1String(name) && child->isVisible())
                    found.append(child);
                walk(child);
            }
        };
        walk(window.contentItem());
        return found;
    }

    // Starts at /dashboard, so an unchanged location proves that a click did not navigate.
    router::Router router { test::twoPageRouter(QStringLiteral("/dashboard")) };
};

TEST_F(UnifiedFooterUiTest, DrawsTheSourcesByLectureAndOpensOnlyThoseStillListed)
{
    load(R"(
        Rectangle {
            anchors.fill: parent; color: "white"
            UnifiedAnswerFooter { objectName: "footer"; x: 40; y: 40; width: 420; canAskAgain: true }
        }
    )");
    QQuickItem *footer = find("footer");
    // The router and the answer are C++ values that the QML text above cannot spell out, so they
    // are set as properties once the footer exists.
    footer->setProperty("router", QVariant::fromValue(&router));
    footer->setProperty("answer",
        QVariant::fromValue(UnifiedAnswerSources {
            { sourceOf(1, QStringLiteral("bio"), "생물", "## 세포 호흡"),
                sourceOf(2, QStringLiteral("chem"), "화학", "산과 염기"), sourceOf(3, std::nullopt, "", "옛 자리") },
            { { QStringLiteral("phys"), u("일반 물리학 개론과 실험 그리고 연습 문제 풀이") } } }));
    // The clicks below depend on which ids the list holds, so it must have loaded first.
    ASSERT_TRUE(test::spinUntil([&] { return container.read(lectureListProvider)->hasValue(); }));
    // The rows are laid out on the next polish; a click before it would land on whatever row sits at the top.
    ASSERT_TRUE(test::spinUntil([&] {
        // This row belongs to the last source, so once it has moved below y = 100 the rows above
        // it have been placed as well.
        const QQuickItem *last = visibleNamed("footerRowText", u("옛 자리"));
        return last && last->mapToScene(QPointF(0, 0)).y() > 100;
    }));
    // The footer is held as a plain QQuickItem, so the signal is found by its name at run time.
    QSignalSpy askAgain(footer, SIGNAL(askAgainRequested()));

    // Each source here has its own lecture: "bio", "chem" and the one without an id, which still
    // gets a group.
    EXPECT_EQ(findAllVisible("footerGroup").size(), 3);
    ASSERT_EQ(findAllVisible("footerSource").size(), 3);
    EXPECT_NE(visibleNamed("footerRowText", u("세포 호흡")), nullptr);
    EXPECT_NE(visibleNamed("footerRowTrailing", QStringLiteral("00:30")), nullptr);
    EXPECT_NE(visibleNamed("footerHeadline", u("3개 강의의 3곳을 보고 답했어요")), nullptr);
    EXPECT_NE(visibleNamed("footerMissing",
                  u("아직 준비 중인 일반 물리학 개론과 실험 그리고 연습… 강의는 이번 답에서 빠졌어요")),
        nullptr);
    saveScreenshot("unified_answer_footer");

    // A gone lecture's row cannot be opened.
    click(visibleNamed("footerRowText", u("옛 자리")));
    // Handling the pending events gives a wrong navigation the chance to happen before the
    // location is checked.
    test::drainEvents();
    EXPECT_EQ(router.locationText(), QStringLiteral("/dashboard"));

    // A lecture no longer in the list says so instead of opening.
    click(visibleNamed("footerRowText", u("산과 염기")));
    SnackBarHost *bars = container.read(snackBarHostProvider);
    ASSERT_TRUE(test::spinUntil([&] { return bars->visible(); }));
    EXPECT_EQ(bars->message(), u("강의가 휴지통에 있거나 삭제돼 열 수 없어요."));
    EXPECT_EQ(router.locationText(), QStringLiteral("/dashboard"));

    click(visibleNamed("footerRowText", u("세포 호흡")));
    // The route carries the section title as the source holds it, with the leading "## " escaped
    // as %23%23%20, although the row shows it without the marks.
    EXPECT_TRUE(test::spinUntil([&] {
        return router.locationText()
            == QStringLiteral("/detail/bio?section=%23%23%20%EC%84%B8%ED%8F%AC%20%ED%98%B8%ED%9D%A1");
    })) << router.locationText().toStdString();

    click(find("footerAskAgain"));
    EXPECT_EQ(askAgain.size(), 1);
}

TEST_F(UnifiedFooterUiTest, AFooterWithNothingToSayIsAGap)
{
    load("UnifiedAnswerFooter { objectName: 'footer'; width: 420 }");
    QQuickItem *footer = find("footer");
    EXPECT_TRUE(findAllVisible("footerHeadline").isEmpty());
    EXPECT_TRUE(findAllVisible("footerAskAgain").isEmpty());
    EXPECT_TRUE(findAllVisible("footerMissing").isEmpty());
    // An empty footer still takes up 16 in height, so it leaves a gap and does not collapse to
    // nothing.
    EXPECT_EQ(footer->height(), 16);
}

TEST_F(UnifiedFooterUiTest, ThePickerQuotesTheQuestionAndMarksTheCurrentScope)
{
    load("Item { objectName: 'screen'; anchors.fill: parent }", QSize(800, 700));
    ModalScreenDialogs dialogs(find("screen"));
    const QList<UnifiedScopeOption> options { { 5, u("전체 강의"), ChatScope::all() },
        { 3, u("생물"), ChatScope::folder(QStringLiteral("f1"), u("생물")) },
        { 2, u("화학"), ChatScope::folder(QStringLiteral("f2"), u("화학")) } };
    // The outer optional says whether the picker has finished, the inner one whether a scope was
    // chosen. A plain optional could not tell a dismissed picker from one still open.
    std::optional<std::optional<ChatScope>> chosen;
    // A coroutine lambda reaches its captures through the closure object, so `pick` and the locals
    // it refers to must outlive the spawned task. The wait for `chosen` at the end of the test
    // keeps them in scope until the choice arrives.
    auto pick = [&]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<ChatScope>> picker = showUnifiedScopePicker(
            &dialogs, u("세포 호흡이 뭐예요?"), ChatScope::folder(QStringLiteral("f1"), u("옛 이름")), options);
        chosen = co_await std::move(picker);
    };
    async::spawn(pick(), QStringLiteral("[test] "));

    // Entries are numbered from zero in the order of `options`, so sheetEntry2 is the third one.
    QQuickItem *chemistry = openedPopupItem("sheetEntry2");
    ASSERT_NE(chemistry, nullptr);
    QQuickItem *lead = findInWindow("sheetLead");
    ASSERT_NE(lead, nullptr);
    EXPECT_TRUE(lead->isVisible());
    EXPECT_EQ(lead->property("text").toString(), u("「세포 호흡이 뭐예요?」"));
    const QList<QQuickItem *> details = visibleInWindow("sheetEntryDetail");
    QStringList detailTexts;
    for (QQuickItem *detail : details)
        detailTexts << detail->property("text").toString();
    EXPECT_EQ(detailTexts, QStringList({ u("강의 5개"), u("강의 3개"), u("강의 2개") }));
    QStringList marked;
    // The selected flag sits on a sibling of the label, not on the label itself, so the label's
    // parent is searched for it. The current scope was given an old folder name, yet the entry
    // with the same id is the one marked.
    for (QQuickItem *label : visibleInWindow("sheetEntryLabel")) {
        const QQuickItem *row = label->parentItem();
        for (QQuickItem *child : row->childItems()) {
            if (child->property("selected").toBool())
                marked << label->property("text").toString();
        }
    }
    EXPECT_EQ(marked, QStringList({ u("생물") }));
    saveScreenshot("unified_scope_picker");

    click(chemistry);
    ASSERT_TRUE(test::spinUntil([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, ChatScope::folder(QStringLiteral("f2"), u("화학")));
}

} // namespace
} // namespace tavoni
