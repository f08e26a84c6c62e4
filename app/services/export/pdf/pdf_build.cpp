/*
 * Runs one PDF build from Markdown to bytes, on a thread of its own when called through
 * `buildPdf`. `writePdf` goes through blocks, layout, drawing, `finish` and the date rewrite in
 * that order, with one document object as both measurer and canvas. `buildPdf` brings the bytes or
 * the exception back to the calling thread through a promise.
 */
#include "app/services/export/pdf/pdf_build.h"

#include "app/services/export/export_headings.h"
#include "app/services/export/pdf/pango_pdf_document.h"
#include "app/services/export/pdf/pdf_blocks.h"
#include "app/services/export/pdf/pdf_date.h"
#include "app/services/export/pdf/pdf_layout.h"
#include "app/services/export/pdf/pdf_pages.h"
#include "platform/async/future.h"
#include "platform/async/guard.h"

#include <QObject>

#include <exception>
#include <optional>
#include <thread>

namespace tavoni::pdf {

namespace {

const QString pdfBuildTag = QStringLiteral("[PdfExport] ");

} // namespace

QByteArray writePdf(const PdfJob &job, const MeasurerWrapper &wrapMeasurer)
{
    PangoPdfDocument document(job.fonts);
    document.setMetadata({ job.title, QStringLiteral("Tavoni"), QStringLiteral("Tavoni"), job.created });
    const HeadingFinder headings = [](QStringView text) { return exportHeadings(text, 0); };
    DocumentBlocks blocks = documentBlocks(job.markdown, headings, job.withToc);
    std::unique_ptr<PdfMeasurer> wrapped = wrapMeasurer ? wrapMeasurer(document) : nullptr;
    // A wrapper, if given, serves layout and drawing alike; `wrapped` owns it until the function
    // returns.
    PdfMeasurer &measurer = wrapped ? *wrapped : document;
    const QList<PdfPage> pages = layoutTwoColumns(std::move(blocks.blocks), measurer);
    drawPages(pages, blocks.hasToc, measurer, document);
    QByteArray bytes = document.finish();
    rewriteCreationDate(bytes, job.created);
    return bytes;
}

QCoro::Task<QByteArray> buildPdf(QString markdown, QString title, bool withToc, PdfFonts fonts, PdfBuildSeams seams)
{
    // The moment is read here on the calling thread; `wrapMeasurer`, by contrast, is called on the
    // worker.
    PdfJob job { std::move(markdown), std::move(title), withToc, std::move(fonts),
        seams.now ? seams.now() : QDateTime::currentDateTimeUtc() };
    async::Promise<QByteArray> promise;
    const async::Future<QByteArray> done = promise.future();
    // Lives on this thread: the worker's answer is queued to it, and dropped with it if the task goes first.
    QObject receiver;
    std::thread worker([job = std::move(job), wrap = std::move(seams.wrapMeasurer), promise, &receiver]() mutable {
        std::optional<QByteArray> bytes;
        std::exception_ptr failure;
        // An exception leaving a thread's function would end the program, so it is caught here and
        // travels as a pointer.
        try {
            bytes = writePdf(job, wrap);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&receiver,
            async::guarded(pdfBuildTag,
                [promise, bytes, failure]() mutable {
                    if (failure)
                        promise.setException(failure);
                    else
                        promise.setValue(*bytes);
                }),
            Qt::QueuedConnection);
    });
    // However this task ends, its thread has ended before it: the answer was queued before the thread returns.
    struct Joiner
    {
        std::thread &thread;
        // `joiner` is declared after `receiver` and so destroyed before it: the worker cannot post
        // to an object that is gone. Ending the task early therefore blocks until the build is
        // done.
        ~Joiner()
        {
            if (thread.joinable())
                thread.join();
        }
    } joiner { worker };
    QByteArray bytes = co_await done;
    co_return bytes;
}

} // namespace tavoni::pdf
