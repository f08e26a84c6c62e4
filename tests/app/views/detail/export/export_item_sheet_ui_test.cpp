/*
 * Drives the export sheets in a real window: rows are clicked and their labels read back from the
 * QML items. The fixture replaces the data providers with notifiers waiting on promises, so a test
 * chooses when each result arrives. The first test opens the item sheet alone and catches its
 * answer in the fixture; the second runs the whole picker, from item to format to a fake clipboard
 * and the snack bar. Clicks and results are handled through the event loop, so the tests spin or
 * drain it before they judge the outcome.
 */
#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/services/export/clipboard.h"
#include "app/services/library/result_data_service.h"
#include "app/shell/snack_bar_host.h"
#include "app/theme/app_fonts.h"
#include "app/views/detail/export/export_items_model.h"
#include "app/views/detail/export/export_picker.h"
#include "platform/async/future.h"
#include "platform/state/service.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_clipboard.h"

#include <QFontInfo>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::spinUntil;

// The future is taken by value, so the coroutine frame holds its own while it is suspended.
template<class T> QCoro::Task<std::optional<T>> resultOf(async::Future<std::optional<T>> result)
{
    co_return co_await result;
}

template<class N, class T> N *loadingUntil(const async::Promise<std::optional<T>> &promise)
{
    // The notifier is created bare and started on the promise's future, so it stays loading until
    // the test sets a value.
    auto *made = new N;
    made->start(resultOf(promise.future()));
    return made;
}

// The sheets over a lecture whose script came back empty while its notes are still loading.
class ExportItemSheetUiTest : public test::WidgetWindow
{
public:
    ExportItemSheetUiTest()
        : WidgetWindow(overrides())
    {
        // Three of the four promises are settled here. The notes are left open on purpose, which
        // keeps the rows that need them loading.
        script.setValue(QList<ScriptSegment> {});
        majors.setValue(QList<Major> {});
        boxes.setValue(QList<CoreBox> { { 0, QStringLiteral("요점") } });
        load("Item { objectName: \"screen\"; anchors.fill: parent }", QSize(1280, 800));
    }

    void openItemSheet()
    {
        // The model is kept in the fixture because the sheet refers to it for as long as it is
        // open.
        model = std::make_unique<ExportItemsModel>(container, QStringLiteral("L1"));
        asking = take(showExportItemSheet(find("screen"), *model), &answer);
    }

    state::Overrides overrides()
    {
        // This runs as an argument of the base constructor, before the promises and the clipboard
        // exist. The lambdas may therefore just capture this; they must not be called until the
        // fixture is built.
        state::Overrides made;
        made.with(scriptDataProvider,
                [this](state::Ref &, const QString &) { return loadingUntil<ScriptDataNotifier>(script); })
            .with(majorsDataProvider,
                [this](state::Ref &, const QString &) { return loadingUntil<MajorsDataNotifier>(majors); })
            .with(lectureNotesProvider,
                [this](state::Ref &, const QString &) { return loadingUntil<LectureNotesNotifier>(notes); })
            .with(boxesDataProvider,
                [this](state::Ref &, const QString &) { return loadingUntil<BoxesDataNotifier>(boxes); })
            .with(clipboardProvider, [this](state::Ref &) { return state::Service<Clipboard>::borrowing(&clipboard); })
            .with(resultDataServiceProvider,
                [](state::Ref &) { return state::Service<ResultDataService>::borrowing(nullptr); });
        return made;
    }

    // The outer optional is filled once the sheet has answered, whatever the answer; the inner one
    // is the chosen item. This lets a test tell an open sheet from one closed without a choice.
    static QCoro::Task<void> take(
        QCoro::Task<std::optional<ExportItem>> asked, std::optional<std::optional<ExportItem>> *into)
    {
        *into = co_await std::move(asked);
    }

    QQuickItem *row(int index) const
    {
        const QByteArray name = "exportItem" + QByteArray::number(index);
        return findInWindow(name.constData());
    }
    // Returns the reason shown under a row, and an empty string when it is hidden. A label that
    // was not found gives an empty string too, so the tests wait for the last row before they read
    // it as ready.
    QString stateText(int index) const
    {
        QQuickItem *reason = findIn(row(index), "exportItemState");
        return reason && reason->isVisible() ? reason->property("text").toString() : QString();
    }

    async::Promise<std::optional<QList<ScriptSegment>>> script;
    async::Promise<std::optional<QList<Major>>> majors;
    async::Promise<std::optional<LectureNotes>> notes;
    async::Promise<std::optional<QList<CoreBox>>> boxes;
    test::FakeClipboard clipboard;
    std::unique_ptr<ExportItemsModel> model;
    std::optional<QCoro::Task<void>> asking;
    std::optional<std::optional<ExportItem>> answer;
};

TEST_F(ExportItemSheetUiTest, LoadingAndEmptyRowsCannotBeTappedUntilTheirNotesArrive)
{
    openItemSheet();
    // Waiting for the fourth row makes sure the sheet is open before the others are read.
    ASSERT_TRUE(openedPopupItem("exportItem3"));
    EXPECT_EQ(stateText(0), QStringLiteral("아직 내용이 없어요"));
    EXPECT_EQ(stateText(1), QStringLiteral("불러오는 중이에요"));
    EXPECT_EQ(stateText(3), QStringLiteral("불러오는 중이에요"));
    QQuickItem *label = findIn(row(1), "exportItemLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("상세노트"));
    // QFontInfo reports the font that was really matched, so a family that fell back to another
    // one would be noticed.
    EXPECT_EQ(QFontInfo(label->property("font").value<QFont>()).family(), AppFonts::textFamily());
    saveScreenshot("export_item_sheet");

    click(row(0));
    click(row(1));
    // An answer would arrive through the event loop. Without draining it, the check below could
    // pass before a wrongly accepted tap had any effect.
    test::drainEvents();
    EXPECT_FALSE(answer.has_value()) << "rows that are not ready take no tap";

    // The notes clear the reason on row 1 alone; row 0 keeps its own because the script did
    // arrive, but empty.
    notes.setValue(LectureNotes { QStringLiteral("## 개요\n본문"), QStringLiteral("요약"), std::nullopt });
    ASSERT_TRUE(spinUntil([this] { return stateText(1).isEmpty(); }));
    EXPECT_EQ(stateText(0), QStringLiteral("아직 내용이 없어요"));
    click(row(1));
    ASSERT_TRUE(spinUntil([this] { return answer.has_value(); }));
    EXPECT_EQ(*answer, ExportItem::detailNotes);
}

// The picker as the lecture menu opens it: the item sheet, then the format sheet, then the copy and its message.
TEST_F(ExportItemSheetUiTest, ThePickerCopiesTheChosenItemThroughBothSheets)
{
    notes.setValue(LectureNotes { QStringLiteral("## 개요\n본문"), QStringLiteral("요약"), std::nullopt });
    Lecture lecture;
    lecture.id = QStringLiteral("L1");
    lecture.title = QStringLiteral("미적분");
    std::optional<QCoro::Task<void>> picking = showExportPickerOver(find("screen"), lecture);

    ASSERT_TRUE(openedPopupItem("exportItem3"));
    // A row that is still loading takes no tap, so the click has to wait until its reason is gone.
    ASSERT_TRUE(spinUntil([this] { return stateText(3).isEmpty(); }));
    click(row(3));
    // The format rows are PDF, Markdown and copy, which makes index 2 the copy.
    QQuickItem *copy = openedPopupItem("sheetEntry2");
    ASSERT_TRUE(copy);
    EXPECT_EQ(findInWindow("sheetTitle")->property("text").toString(), QStringLiteral("한눈에 내보내기"));
    saveScreenshot("export_format_sheet");
    click(copy);
    ASSERT_TRUE(spinUntil([this] { return !clipboard.texts.isEmpty(); }));
    EXPECT_TRUE(clipboard.texts[0].startsWith(QStringLiteral("# 미적분\n")));
    // The host is read from the same container the picker runs in, so this is the message the
    // screen would show.
    SnackBarHost *bars = container.read(snackBarHostProvider);
    ASSERT_TRUE(spinUntil([bars] { return bars->visible(); }));
    EXPECT_EQ(bars->message(), QStringLiteral("복사됐어요"));
}

} // namespace
} // namespace tavoni
