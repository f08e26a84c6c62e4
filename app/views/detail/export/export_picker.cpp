/*
 * Carries an export from the item sheet to a copied text or a written file. showExportPickerOver()
 * puts the parts together, and run() asks for the item, takes its content, asks for the format and
 * hands over to the matching action. The steps are coroutines awaited one after another, and the
 * screen may close during any wait, so run() and chooseContent() check that it is still there
 * after each sheet. The three actions share sayingFailure(), which turns an exception into a log
 * entry and a message.
 */
#include "app/views/detail/export/export_picker.h"

#include "app/services/export/clipboard.h"
#include "app/services/export/export_file_name.h"
#include "app/services/export/export_service.h"
#include "app/services/export/pdf/pdf_build.h"
#include "app/shell/error_presenter.h"
#include "app/theme/app_fonts.h"
#include "app/theme/app_icons.h"
#include "app/views/detail/export/export_content_builder.h"
#include "app/views/detail/export/export_items_model.h"
#include "app/views/detail/export/export_save.h"
#include "app/widgets/file_pick_folder.h"
#include "app/widgets/file_picker_dialog.h"
#include "app/widgets/modal_host.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QQuickItem>

#include <exception>

namespace tavoni {

namespace {

const QString exportPickerTag = QStringLiteral("[Export] ");

// Carries progress and success messages too. The kind defaults to an error, so those callers have
// to pass their own.
void say(const ScreenDialogs &dialogs, const QString &message, SnackBarHost::Kind kind = SnackBarHost::Kind::Error)
{
    ErrorPresenter::enqueue(dialogs.context(), message, kind);
}

// Runs `action`; its failure is logged as `what` and said as `failureMessage`. True when it succeeded.
QCoro::Task<bool> sayingFailure(
    ExportPicker::Parts parts, std::function<QCoro::Task<void>()> action, QString what, QString failureMessage)
{
    std::exception_ptr failed;
    try {
        // The call and the wait both stand inside the try, because the action can throw before it
        // returns a task as well as while the task runs.
        QCoro::Task<void> running = action();
        co_await std::move(running);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed)
        co_return true;
    log::write(exportPickerTag + what + QStringLiteral(": ") + async::describeFailure(failed));
    say(parts.dialogs, failureMessage);
    co_return false;
}

QCoro::Task<void> copyText(ExportPicker::Parts parts, QString markdown)
{
    QCoro::Task<bool> copying = sayingFailure(
        parts, [&parts, markdown] { return ExportService::copyToClipboard(parts.clipboard, markdown); },
        QStringLiteral("복사 실패"), QStringLiteral("복사하지 못했어요"));
    const bool copied = co_await std::move(copying);
    if (copied)
        say(parts.dialogs, QStringLiteral("복사됐어요"), SnackBarHost::Kind::Success);
}

QCoro::Task<void> saveMarkdown(ExportPicker::Parts parts, ExportContent content)
{
    // The lambda is itself a coroutine and reads its captures after it has been suspended. They
    // live in the closure, which sayingFailure() holds as its by-value `action` until the task
    // ends, while `parts` lives in this function's own frame. Taking `action` by reference there
    // would leave the captures dangling.
    QCoro::Task<bool> saving = sayingFailure(
        parts,
        [&parts, content]() -> QCoro::Task<void> {
            QCoro::Task<bool> writing = saveExportFile(
                parts.saver, content.fileName, QStringLiteral("md"), markdownFileBytes(content.markdown));
            co_await std::move(writing);
        },
        QStringLiteral("Markdown 저장 실패"), QStringLiteral("파일을 만들지 못했어요"));
    co_await std::move(saving);
}

QCoro::Task<void> savePdf(ExportPicker::Parts parts, ExportItem item, ExportContent content)
{
    // Said before the build starts, so there is something to read while it runs.
    say(parts.dialogs, QStringLiteral("PDF를 만들고 있어요..."), SnackBarHost::Kind::Success);
    // Contents belong to the long items only; key points and the overview stay a plain read.
    const bool withToc = item == ExportItem::script || item == ExportItem::detailNotes;
    QCoro::Task<bool> saving = sayingFailure(
        parts,
        [&parts, content, withToc]() -> QCoro::Task<void> {
            // The PDF is finished before the save dialog opens. A failed build therefore never
            // asks for a path, and cancelling the dialog discards a PDF that was already made.
            QCoro::Task<QByteArray> building = parts.buildPdf(content.markdown, content.title, withToc);
            const QByteArray bytes = co_await std::move(building);
            QCoro::Task<bool> writing = saveExportFile(parts.saver, content.fileName, QStringLiteral("pdf"), bytes);
            co_await std::move(writing);
        },
        QStringLiteral("PDF 저장 실패"), QStringLiteral("PDF를 만들지 못했어요"));
    co_await std::move(saving);
}

// The content of the item chosen on the item sheet, read from the results as they are at the tap; none when the
// sheet was dismissed (nothing to say) or the item has nothing to export (said).
QCoro::Task<std::optional<std::pair<ExportItem, ExportContent>>> chooseContent(
    ExportPicker::Parts parts, Lecture lecture)
{
    // The model lives in this coroutine's frame, so it outlasts the sheet that shows it and can
    // still be asked for the row's state once the sheet has closed. run() checked parts.run just
    // before the call, with no wait in between, so it can be dereferenced here.
    ExportItemsModel model(*parts.run, lecture.id);
    QCoro::Task<std::optional<ExportItem>> picking = parts.pickItem(model);
    const std::optional<ExportItem> item = co_await std::move(picking);
    // A row that stopped being ready between the tap and now is not exported.
    if (!item || !parts.run || !parts.dialogs.isMounted() || model.stateOf(*item) != ExportItemState::ready)
        co_return std::nullopt;
    std::optional<ExportContent> content = ExportContentBuilder(*parts.run).build(*item, lecture);
    // The row's state and the builder judge the results separately, so a row that was ready can
    // still yield no content.
    if (!content) {
        say(parts.dialogs, QStringLiteral("내보낼 내용을 만들지 못했어요"));
        co_return std::nullopt;
    }
    co_return std::make_pair(*item, std::move(*content));
}

pdf::PdfFonts themePdfFonts()
{
    return { AppFonts::iconFamily(), iconCodePoint(IconRole::keyPoint) };
}

} // namespace

// Copying the parts copies references to the dialogs, the saver and the clipboard, so their owner
// has to keep those alive until each run has ended.
ExportPicker::ExportPicker(Parts parts)
    : m_parts(std::move(parts))
{
}

// The first value of each row is the key that run() compares the sheet's answer with. A row added
// here needs a branch there, since an unknown key ends the run without doing anything.
QList<ActionSheetRow> ExportPicker::formatRows()
{
    return {
        { pdfKey, QStringLiteral("PDF로 내보내기"), false, iconGlyph(IconRole::pdfFile) },
        { markdownKey, QStringLiteral("Markdown으로 내보내기"), false, iconGlyph(IconRole::markdownFile) },
        { copyKey, QStringLiteral("텍스트 전체 복사"), false, iconGlyph(IconRole::copy) },
    };
}

QCoro::Task<void> ExportPicker::run(Lecture lecture)
{
    // Everything by value: the screen may close while a sheet, the dialog or the build runs.
    const Parts parts = m_parts;
    if (!parts.run || !parts.dialogs.isMounted())
        co_return;
    QCoro::Task<std::optional<std::pair<ExportItem, ExportContent>>> choosing = chooseContent(parts, lecture);
    const std::optional<std::pair<ExportItem, ExportContent>> chosen = co_await std::move(choosing);
    // None covers a dismissed sheet, a row that is no longer ready and an item without content.
    // chooseContent() has already said what there was to say.
    if (!chosen || !parts.dialogs.isMounted())
        co_return;
    // Both names refer into `chosen`, which stays in this coroutine's frame across the waits
    // below.
    const auto &[item, content] = *chosen;

    QCoro::Task<std::optional<QString>> asking
        = parts.dialogs.actionSheet(exportItemLabel(item) + QStringLiteral(" 내보내기"), formatRows());
    const std::optional<QString> format = co_await std::move(asking);
    if (!format || !parts.dialogs.isMounted())
        co_return;
    if (*format == copyKey) {
        QCoro::Task<void> copying = copyText(parts, content.markdown);
        co_await std::move(copying);
    } else if (*format == markdownKey) {
        QCoro::Task<void> saving = saveMarkdown(parts, content);
        co_await std::move(saving);
    } else if (*format == pdfKey) {
        QCoro::Task<void> saving = savePdf(parts, item, content);
        co_await std::move(saving);
    }
}

QCoro::Task<std::optional<ExportItem>> showExportItemSheet(QPointer<QQuickItem> screen, ExportItemsModel &model)
{
    if (!screen)
        co_return std::nullopt;
    // The sheet is handed a plain pointer, so the caller has to keep the model alive until the
    // sheet has closed.
    async::Future<QVariant> closed
        = ModalHost::openAt(screen, QStringLiteral("views/detail/export/ExportItemSheet.qml"),
            { { QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(&model)) } });
    const QVariant row = co_await closed;
    bool isRow = false;
    // toInt() gives 0 when the conversion fails, and 0 is also the first row. Only isRow tells a
    // tap on the first row from an answer that is no number.
    const int chosen = row.toInt(&isRow);
    if (!screen || !row.isValid() || !isRow)
        co_return std::nullopt;
    // A number outside the rows comes back as none.
    co_return ExportItemsModel::itemAt(chosen);
}

QCoro::Task<void> showExportPickerOver(QPointer<QQuickItem> screen, Lecture lecture)
{
    QPointer<state::Container> run = screen ? state::containerServing(screen.data()) : nullptr;
    if (!screen || !run)
        co_return;
    // The picker refers to these two locals, so run() is awaited here rather than left running:
    // they must not go before the export is over.
    ModalScreenDialogs dialogs(screen);
    DialogFilePicker saver(screen, *run->read(filePickFolderProvider)->get());
    ExportPicker picker({ .dialogs = dialogs,
        .saver = saver,
        .clipboard = *run->read(clipboardProvider)->get(),
        .run = run,
        .pickItem = [screen](ExportItemsModel &model) { return showExportItemSheet(screen, model); },
        .buildPdf =
            [](QString markdown, QString title, bool withToc) {
                // The theme's fonts are fetched when a PDF is built, not when the picker is put
                // together.
                return pdf::buildPdf(std::move(markdown), std::move(title), withToc, themePdfFonts());
            } });
    QCoro::Task<void> running = picker.run(std::move(lecture));
    co_await std::move(running);
}

} // namespace tavoni
