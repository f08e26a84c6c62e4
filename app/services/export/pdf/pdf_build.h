#pragma once

#include "app/services/export/pdf/pdf_fonts.h"
#include "app/services/export/pdf/pdf_measurer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tavoni::pdf {

/// What one document is made from.
struct PdfJob
{
    QString markdown;
    /// The export's title: the document's Title entry.
    QString title;
    /// Contents for the items that carry them, made when the text has more than one major heading.
    bool withToc = false;
    PdfFonts fonts;
    /// UTC; the document's creation date.
    QDateTime created;
};

/// Stands in front of the measurer a build lays out with, so a test can watch where and how it is asked.
using MeasurerWrapper = std::function<std::unique_ptr<PdfMeasurer>(PdfMeasurer &real)>;

/// Makes the document on the calling thread: A4 pages in two columns with page numbers, contents and links.
/// Throws `PdfExportError` (a missing font, a character that fits nowhere).
QByteArray writePdf(const PdfJob &job, const MeasurerWrapper &wrapMeasurer = {});

struct PdfBuildSeams
{
    MeasurerWrapper wrapMeasurer;
    /// The export's moment; the clock by default.
    std::function<QDateTime()> now;
};

/// The PDF bytes of an export's Markdown text. The build touches no QObject and runs on a thread of its own, so
/// the window stays responsive through a long export; the bytes or the failure come back by a queued call, and
/// the thread has ended when the task does.
QCoro::Task<QByteArray> buildPdf(
    QString markdown, QString title, bool withToc, PdfFonts fonts, PdfBuildSeams seams = {});

} // namespace tavoni::pdf
