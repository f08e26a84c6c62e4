/*
 * Runs the export picker from item to finished copy or file without a window. PickerBed holds the
 * four results back until a test settles or fails them, and scripts the item sheet, the format
 * sheet, the save dialog and the clipboard. Its run method queues the answers, awaits the picker
 * and drains the event loop, so the assertions look at a finished run. PDFs are made by the real
 * builder and read back as text, and messages are collected from the real snack bar host. Files go
 * to a temporary folder that belongs to each bed.
 */
#include "app/core/message_error.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/services/export/pdf/pdf_build.h"
#include "app/services/library/result_data_service.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/detail/export/export_items_model.h"
#include "app/views/detail/export/export_picker.h"
#include "platform/async/future.h"
#include "platform/state/service.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_file_saver.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <QBuffer>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString kLecture = QStringLiteral("L1");

// One result of the lecture that the test settles, fails or leaves loading.
template<class T> struct HeldResult
{
    // Nothing is set at first, so a result stays in loading until settle or fail is called. Only
    // one of the two should be called, and once, as a promise takes a single outcome.
    async::Promise<std::optional<T>> promise;

    static QCoro::Task<std::optional<T>> waitFor(async::Future<std::optional<T>> result) { co_return co_await result; }
    // Starts the given notifier type on this promise's future. One helper thus serves the four
    // providers, whose notifiers differ just in type.
    template<class N> N *notifier()
    {
        auto *made = new N;
        made->start(waitFor(promise.future()));
        return made;
    }
    void settle(std::optional<T> value) { promise.setValue(std::move(value)); }
    void fail() { promise.setException(std::make_exception_ptr(MessageError(QStringLiteral("불러오기 실패")))); }
};

// The two level-two headings carry the same titles as the majors in settleAll, which lets a box be
// placed under its section.
const QString kTwoMajorNotes = QStringLiteral("## 개요\n개요 본문\n\n## 미분\n### 정의\n정의 본문\n");

// A lecture screen's run with the four results held by the test, the picker over scripted dialogs, a scripted save
// dialog and a fake clipboard. The item sheet is a hook the test answers.
struct PickerBed
{
    // The results are declared before the container because its overrides reach into them. Members
    // are destroyed in reverse order, so the container also goes first.
    HeldResult<QList<ScriptSegment>> script;
    HeldResult<QList<Major>> majors;
    HeldResult<LectureNotes> notes;
    HeldResult<QList<CoreBox>> boxes;

    test::ServedContainer served { overrides() };
    test::ScriptedScreenDialogs dialogs { served.screen };
    test::ScriptedFileSaver saver;
    test::FakeClipboard clipboard;
    QTemporaryDir folder;
    QStringList shownBars;
    // The item the sheet answers with, after `whileOpen` ran on its model.
    std::optional<ExportItem> choose;
    std::function<void(ExportItemsModel &)> whileOpen;
    // One entry for each call of the PDF builder, so a test can check the contents flag and the
    // number of builds together.
    QList<bool> tocAsked;

    state::Overrides overrides()
    {
        state::Overrides made;
        made.with(scriptDataProvider,
                [this](state::Ref &, const QString &) { return script.notifier<ScriptDataNotifier>(); })
            .with(majorsDataProvider,
                [this](state::Ref &, const QString &) { return majors.notifier<MajorsDataNotifier>(); })
            .with(lectureNotesProvider,
                [this](state::Ref &, const QString &) { return notes.notifier<LectureNotesNotifier>(); })
            .with(boxesDataProvider,
                [this](state::Ref &, const QString &) { return boxes.notifier<BoxesDataNotifier>(); })
            .with(resultDataServiceProvider,
                [](state::Ref &) { return state::Service<ResultDataService>::borrowing(nullptr); });
        return made;
    }

    PickerBed()
    {
        SnackBarHost *bars = served.container.read(snackBarHostProvider);
        // Hiding a bar also signals a change, so the message is taken only while a bar is visible.
        // A message waiting behind another one is recorded when its turn comes, not when it is
        // queued.
        QObject::connect(bars, &SnackBarHost::barChanged, bars, [this, bars] {
            if (bars->visible())
                shownBars.append(bars->message());
        });
    }

    void settleAll(const QString &detailed = kTwoMajorNotes, const QString &summary = QStringLiteral("요약"))
    {
        script.settle(QList<ScriptSegment> { { 1, 0, 4, QStringLiteral("인사"), {} } });
        // The majors start at 0 and 100, and so do the two boxes below. The box at 100 therefore
        // lands in the second section.
        majors.settle(QList<Major> { { QStringLiteral("개요"), 0, { { 1, 0, QStringLiteral("시작") } } },
            { QStringLiteral("미분"), 100, { { 2, 100, QStringLiteral("정의") } } } });
        notes.settle(LectureNotes { detailed, summary, std::nullopt });
        boxes.settle(QList<CoreBox> { { 0, QStringLiteral("개요 요점") }, { 100, QStringLiteral("미분 요점") } });
    }

    QCoro::Task<QByteArray> buildPdf(QString markdown, QString title, bool withToc)
    {
        // Notes the flag, then hands over to the real builder, so a test sees both what was asked
        // for and a genuine document.
        tocAsked.append(withToc);
        return pdf::buildPdf(
            std::move(markdown), std::move(title), withToc, { QStringLiteral("Material Icons"), char32_t(0xE0F0) });
    }

    void run(ExportItem item, std::optional<QString> format)
    {
        // The sheet answers with this item whatever the state of its row, as the hook does not
        // check whether the row could be tapped.
        choose = item;
        // With no format given no choice is queued, and the format sheet counts as dismissed.
        if (format)
            dialogs.chooseNext(*format);
        ExportPicker picker({ .dialogs = dialogs,
            .saver = saver,
            .clipboard = clipboard,
            .run = &served.container,
            .pickItem = [this](ExportItemsModel &model) -> QCoro::Task<std::optional<ExportItem>> {
                // The sheet is open a while: the results settle meanwhile.
                test::drainEvents();
                // The hook runs while the picker is waiting for the item, so what it settles
                // arrives with the sheet still open.
                if (whileOpen)
                    whileOpen(model);
                co_return choose;
            },
            .buildPdf = [this](QString markdown, QString title,
                            bool withToc) { return buildPdf(std::move(markdown), std::move(title), withToc); } });
        Lecture lecture;
        lecture.id = kLecture;
        lecture.title = QStringLiteral("미적분");
        // Blocks until the picker is done, which keeps the local picker and lecture alive for the
        // whole run. The drain after it lets what is still queued run before the test looks.
        test::await(picker.run(lecture));
        test::drainEvents();
    }

    QString path(const QString &name) const { return folder.filePath(name); }
};

TEST(ExportItemsModelTest, EachRowFollowsItsResultsWhileTheSheetIsOpen)
{
    PickerBed bed;
    ExportItemsModel model(bed.served.container, kLecture);
    // Reads the model afresh at each call, so the same helper shows the states before and after a
    // result arrives.
    const auto states = [&] {
        QList<ExportItemState> each;
        for (ExportItem item : allExportItems)
            each.append(model.stateOf(item));
        return each;
    };
    // Nothing is settled yet, so after the drain the four rows are loading and row 1, the detailed
    // notes, is disabled.
    test::drainEvents();
    EXPECT_EQ(states(), QList<ExportItemState>(4, ExportItemState::loading));
    EXPECT_FALSE(model.data(model.index(1), ExportItemsModel::ItemEnabledRole).toBool());
    EXPECT_EQ(model.data(model.index(1), ExportItemsModel::ItemStateLabelRole).toString(), "불러오는 중이에요");

    // The majors fail, the script arrives: the script is ready all the same; notes are still on their way.
    bed.majors.fail();
    // The script needs no successful majors, just an end to their loading. Key points already show
    // the failure although notes and boxes are still on their way.
    bed.script.settle(QList<ScriptSegment> { { 1, 0, 4, QStringLiteral("인사"), {} } });
    test::drainEvents();
    EXPECT_EQ(states(),
        QList<ExportItemState>(
            { ExportItemState::ready, ExportItemState::loading, ExportItemState::failed, ExportItemState::loading }));

    int changes = 0;
    // Connected after the first results were handled, so the counter sees just the changes that
    // notes and boxes cause.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&] { ++changes; });
    // The summary is empty, which leaves the last row empty. Key points stay failed although the
    // box list is empty too, since the failed majors come before emptiness.
    bed.notes.settle(LectureNotes { kTwoMajorNotes, QString(), std::nullopt });
    bed.boxes.settle(QList<CoreBox> {});
    test::drainEvents();
    EXPECT_GT(changes, 0) << "the open sheet is told";
    EXPECT_EQ(states(),
        QList<ExportItemState>(
            { ExportItemState::ready, ExportItemState::ready, ExportItemState::failed, ExportItemState::empty }));
    EXPECT_TRUE(model.data(model.index(1), ExportItemsModel::ItemEnabledRole).toBool());
    EXPECT_EQ(model.data(model.index(3), ExportItemsModel::ItemStateLabelRole).toString(), "아직 내용이 없어요");
}

TEST(ExportPickerTest, ARowTappedAsSoonAsItsNotesArriveExportsThem)
{
    PickerBed bed;
    // The first drain proves the row is still loading with the sheet open. After the results
    // arrive the picker must export the new notes, not what it had when it opened.
    bed.whileOpen = [&](ExportItemsModel &model) {
        test::drainEvents();
        EXPECT_EQ(model.stateOf(ExportItem::detailNotes), ExportItemState::loading);
        bed.settleAll();
        test::drainEvents();
        EXPECT_EQ(model.stateOf(ExportItem::detailNotes), ExportItemState::ready);
    };
    bed.run(ExportItem::detailNotes, ExportPicker::copyKey);

    // One sheet was asked through the dialogs: the format sheet. The item sheet is answered by the
    // hook and does not count here.
    ASSERT_EQ(bed.dialogs.asked().size(), 1);
    EXPECT_EQ(bed.dialogs.asked()[0].title, "상세노트 내보내기");
    QStringList rows;
    for (const ActionSheetRow &row : bed.dialogs.asked()[0].rows)
        rows.append(row.label);
    EXPECT_EQ(rows, QStringList({ "PDF로 내보내기", "Markdown으로 내보내기", "텍스트 전체 복사" }));
    ASSERT_EQ(bed.clipboard.texts.size(), 1);
    EXPECT_TRUE(bed.clipboard.texts[0].startsWith(QStringLiteral("# 미적분\n")));
    // The second section gets its number and the box that starts at 100, quoted right below the
    // heading and ahead of the section's own text.
    EXPECT_TRUE(bed.clipboard.texts[0].contains(QStringLiteral("## 2. 미분\n\n> **핵심 요약**\n>\n> 미분 요점")));
    EXPECT_EQ(bed.shownBars, QStringList({ "복사됐어요" }));
}

TEST(ExportPickerTest, AFailedCopyAndAnItemWithNothingToExportAreSaid)
{
    {
        PickerBed bed;
        bed.settleAll();
        // The clipboard's own error text must not reach the user; the bar shows a fixed message
        // instead.
        bed.clipboard.failure = std::make_exception_ptr(MessageError(QStringLiteral("클립보드 없음")));
        bed.run(ExportItem::studyCheck, ExportPicker::copyKey);
        EXPECT_EQ(bed.shownBars, QStringList({ "복사하지 못했어요" }));
    }
    {
        // Key points whose boxes are all blank: the row was ready (a box exists) but there is nothing to write.
        PickerBed blank;
        blank.script.settle(QList<ScriptSegment> {});
        blank.majors.settle(QList<Major> { { QStringLiteral("개요"), 0, {} }, { QStringLiteral("미분"), 100, {} } });
        blank.notes.settle(LectureNotes { kTwoMajorNotes, QString(), std::nullopt });
        blank.boxes.settle(QList<CoreBox> { { 0, QStringLiteral("  ") } });
        blank.run(ExportItem::coreBoxes, ExportPicker::copyKey);
        // The content is built before the format is asked for. With nothing to write the picker
        // stops there, so the queued copy choice is not used and the clipboard stays untouched.
        EXPECT_TRUE(blank.dialogs.asked().isEmpty()) << "no format sheet";
        EXPECT_EQ(blank.shownBars, QStringList({ "내보낼 내용을 만들지 못했어요" }));
        EXPECT_TRUE(blank.clipboard.texts.isEmpty());
    }
}

TEST(ExportPickerTest, AMarkdownFileIsSavedAsUtf8AndACancelledSaveWritesAndSaysNothing)
{
    PickerBed bed;
    bed.settleAll();
    // The dialog's answer is queued before the run, since the picker asks for a path in the middle
    // of it. The saved file has the scripted name, while the suggested one is checked in the
    // request.
    bed.saver.saveNext(bed.path(QStringLiteral("notes.md")));
    bed.run(ExportItem::studyCheck, ExportPicker::markdownKey);
    ASSERT_EQ(bed.saver.requests().size(), 1);
    EXPECT_EQ(bed.saver.requests()[0].suggestedName, "Tavoni_한눈에_미적분.md");
    EXPECT_EQ(bed.saver.requests()[0].extension, "md");
    QFile saved(bed.path(QStringLiteral("notes.md")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Read as raw bytes, because decoding first could hide a byte-order mark or a different
    // encoding.
    const QByteArray bytes = saved.readAll();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    EXPECT_TRUE(QString::fromUtf8(bytes).startsWith(QStringLiteral("# 미적분\n\n")));
    EXPECT_TRUE(bytes.endsWith("요약\n"));
    EXPECT_TRUE(bed.shownBars.isEmpty()) << "a finished save says nothing";

    PickerBed cancelled;
    cancelled.settleAll();
    // An empty answer stands for a cancelled dialog. The request is still counted, so the test
    // shows that the picker did ask and then wrote nothing.
    cancelled.saver.saveNext(std::nullopt);
    cancelled.run(ExportItem::script, ExportPicker::markdownKey);
    EXPECT_EQ(cancelled.saver.requests().size(), 1);
    EXPECT_TRUE(QDir(cancelled.folder.path()).isEmpty());
    EXPECT_TRUE(cancelled.shownBars.isEmpty());
}

TEST(ExportPickerTest, AFailedWriteShowsItsMessage)
{
    PickerBed bed;
    bed.settleAll();
    // A regular file where the folder should be: no write can succeed there, even as root.
    QFile blocker(bed.path(QStringLiteral("not-a-folder")));
    // Opening for writing creates the file, and it has to exist before the run so that the path
    // below leads through a file and not a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bed.saver.saveNext(bed.path(QStringLiteral("not-a-folder/notes.md")));
    bed.run(ExportItem::script, ExportPicker::markdownKey);
    // One message in the list: a Markdown save announces no progress, so the failure is the first
    // thing said.
    EXPECT_EQ(bed.shownBars, QStringList({ "파일을 만들지 못했어요" }));
}

QString pdfText(const QString &path)
{
    QPdfDocument document;
    // The load result is not looked at here. A file that cannot be read has no pages and gives an
    // empty text, which then fails the title check of the caller.
    document.load(path);
    QString text;
    // The line break keeps the last word of a page apart from the first one of the next.
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.getAllText(page).text() + u'\n';
    return text;
}

TEST(ExportPickerTest, APdfIsBuiltAndSavedWithContentsOnlyForTheLongItems)
{
    const struct
    {
        ExportItem item;
        bool contents;
    } cases[] = {
        { ExportItem::script, true },
        { ExportItem::detailNotes, true },
        { ExportItem::coreBoxes, false },
        { ExportItem::studyCheck, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(exportItemLabel(c.item).toStdString());
        PickerBed b;
        // Two majors in every item, so only the item decides whether contents are made.
        b.settleAll(kTwoMajorNotes, QStringLiteral("## 개요\n요약\n## 자가 점검\n- **Q.** 가 → **A.** 나"));
        // Each case has its own bed and folder, so the same file name cannot pick up the PDF of
        // the case before.
        b.saver.saveNext(b.path(QStringLiteral("export.pdf")));
        b.run(c.item, ExportPicker::pdfKey);
        // The list must hold exactly one flag, so a second build or a missing one fails as well as
        // a wrong value. It is an assertion because the saved file is read next.
        ASSERT_EQ(b.tocAsked, QList<bool>({ c.contents }));
        EXPECT_EQ(b.saver.requests()[0].extension, "pdf");
        EXPECT_TRUE(b.saver.requests()[0].suggestedName.endsWith(QStringLiteral("_미적분.pdf")));
        const QString text = pdfText(b.path(QStringLiteral("export.pdf")));
        EXPECT_TRUE(text.contains(QStringLiteral("미적분"))) << text.toStdString();
        // The word for contents appears in none of the texts settled above, so finding it in the
        // PDF means a contents list was really made. The flag alone would not show that.
        EXPECT_EQ(text.contains(QStringLiteral("목차")), c.contents) << text.toStdString();
        EXPECT_EQ(b.shownBars, QStringList({ "PDF를 만들고 있어요..." })) << "a finished save says nothing more";
    }
}

TEST(ExportPickerTest, APdfFailureFollowsTheProgressMessageInsteadOfReplacingIt)
{
    PickerBed bed;
    bed.settleAll();
    // Leaving out the format dismisses the second sheet, and the run ends before a save dialog is
    // asked for.
    bed.run(ExportItem::detailNotes, std::nullopt);
    EXPECT_TRUE(bed.saver.requests().isEmpty()) << "the format sheet was dismissed";

    PickerBed failing;
    failing.settleAll();
    // The target lies below a path that is a regular file, so the PDF cannot be written there. The
    // progress message has been shown by then.
    failing.saver.saveNext(failing.path(QStringLiteral("not-a-folder/x.pdf")));
    QFile blocker(failing.path(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    failing.run(ExportItem::detailNotes, ExportPicker::pdfKey);
    SnackBarHost *bars = failing.served.container.read(snackBarHostProvider);
    // The failure waits behind the progress bar rather than taking its place, so the first message
    // is still the current one after the run.
    EXPECT_EQ(bars->message(), "PDF를 만들고 있어요...") << "the progress stays on screen";
    // Dismissing the first bar brings up the waiting one at once. That is when the handler records
    // it, which gives the two messages in this order.
    bars->dismiss();
    EXPECT_EQ(failing.shownBars, QStringList({ "PDF를 만들고 있어요...", "PDF를 만들지 못했어요" }));
}

} // namespace
} // namespace tavoni
