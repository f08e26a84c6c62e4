/*
 * Runs the picking of a PDF as a chain of checks: name, size, then the page count, which runs
 * behind a loading dialog. A refusal shows its message and ends the chain with no result. The
 * screen can go away during either wait, so mounted() is tested again before anything more is
 * shown.
 */
#include "app/views/books/intake/pdf_pick_flow.h"

#include "app/core/supported_formats.h"
#include "app/services/upload/pdf_info_service.h"
#include "app/services/upload/upload_failure_readers.h"
#include "app/shell/error_presenter.h"
#include "app/widgets/loading_dialog.h"
#include "platform/async/delay.h"

#include <QFileInfo>

#include <chrono>

namespace tavoni {

namespace {

constexpr async::Micros countLimit = std::chrono::seconds(30);

const QString kPdfOnly = QStringLiteral("PDF 파일만 올릴 수 있어요.");
const QString kCountTimedOut = QStringLiteral("쪽 수를 세는 데 너무 오래 걸렸어요. 다시 시도해주세요.");
const QString kNoCounter = QStringLiteral("PDF는 휴대폰 앱에서 다시 올릴 수 있어요.");
const QString kUnreadable = QStringLiteral("쪽 수를 읽지 못했어요. 암호가 걸렸거나 손상된 PDF는 올릴 수 없어요.");

} // namespace

PdfPickFlow::PdfPickFlow(Hooks hooks)
    : m_hooks(std::move(hooks))
{
    if (!m_hooks.show) {
        // The default captures a copy of the screen pointer rather than this, so it does not
        // depend on the flow's lifetime.
        m_hooks.show = [screen = m_hooks.screen](const QString &message) { ErrorPresenter::show(screen, message); };
    }
}

QCoro::Task<std::optional<PickedPdf>> PdfPickFlow::run()
{
    QCoro::Task<std::optional<PickedFile>> picking
        = m_hooks.picker.pickFile(QStringLiteral("PDF 선택"), { QStringLiteral("pdf") });
    const std::optional<PickedFile> picked = co_await std::move(picking);
    if (!picked || picked->path.isEmpty() || !mounted())
        co_return std::nullopt;
    if (!SupportedFormats::isPdf(picked->name)) {
        m_hooks.show(kPdfOnly);
        co_return std::nullopt;
    }
    const std::int64_t size = QFileInfo(picked->path).size();
    // A file of exactly 2 GiB passes. QFileInfo reports 0 for a file that does not exist, so a
    // missing one is not stopped here but goes on to the page count.
    if (size > maxBytes) {
        m_hooks.show(fileTooLargeMessage(double(maxBytes)));
        co_return std::nullopt;
    }

    std::optional<std::int64_t> pages;
    try {
        // Copies for the lambda, so the count does not refer back to m_hooks or picked while it
        // runs.
        const PageCounter count = m_hooks.countPages;
        const QString path = picked->path;
        async::Future<std::optional<std::int64_t>> counting = runWithLoadingDialog<std::optional<std::int64_t>>(
            m_hooks.screen, [count, path] { return async::toFuture(count(path)); }, countLimit);
        pages = co_await counting;
    } catch (const async::TimeoutError &) {
        if (mounted())
            m_hooks.show(kCountTimedOut);
        co_return std::nullopt;
    } catch (const PdfInfoUnsupportedException &) {
        if (mounted())
            m_hooks.show(kNoCounter);
        co_return std::nullopt;
    }
    if (!mounted())
        co_return std::nullopt;
    if (!pages || *pages < 1) {
        m_hooks.show(kUnreadable);
        co_return std::nullopt;
    }
    if (*pages > SupportedFormats::pdfPageLimit) {
        m_hooks.show(SupportedFormats::pdfTooManyPagesMessage(*pages));
        co_return std::nullopt;
    }
    // The checks above leave a count from 1 to pdfPageLimit, and the narrowing to int relies on
    // that limit.
    co_return PickedPdf { picked->path, picked->name, size, int(*pages) };
}

} // namespace tavoni
