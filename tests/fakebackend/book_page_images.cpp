/*
 * Turns a PDF into PNG bytes for page images and figure crops, keyed by relative image path.
 * renderBookImages loads the PDF from a path or from bytes that writtenPdf paints in memory, then
 * renders each page at two widths. A crop is cut from a fresh render of its page at the larger
 * width, so its fractions are resolved against that image's pixels.
 */
#include "tests/fakebackend/book_page_images.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>

namespace tavoni::fakebackend {

namespace {

constexpr int smallWidth = 160;
constexpr int largeWidth = 800;

QByteArray writtenPdf(int pageCount)
{
    QByteArray pdf;
    QBuffer out(&pdf);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one painter unit equals one PDF point.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 1; page <= pageCount; ++page) {
        // The writer starts with its first page open, so asking for one there would leave a blank
        // page in front.
        if (page > 1)
            writer.newPage();
        painter.fillRect(QRect(40, 40, 515, 60), QColor(16, 185, 129));
        // Marks run sixteen to a row, 30 apart: mark 17 lands in column 1 of row 1, at x 70 and y
        // 150.
        for (int mark = 0; mark < page; ++mark)
            painter.fillRect(QRect(40 + mark % 16 * 30, 120 + mark / 16 * 30, 20, 20), Qt::black);
        for (int line = 0; line < 20; ++line)
            painter.fillRect(QRect(40, 190 + line * 28, 515 - line % 3 * 60, 10), QColor(200, 200, 200));
    }
    // Ending the painter finishes the document; copied earlier, the bytes would be an incomplete
    // PDF.
    painter.end();
    return pdf;
}

std::string png(const QImage &image)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // Fast rather than small: they never leave the machine.
    image.save(&out, "PNG", 100);
    return bytes.toStdString();
}

QImage rendered(QPdfDocument &document, int pageNo, int width)
{
    const QSizeF points = document.pagePointSize(pageNo - 1);
    // The height follows the page's own ratio: A4, 595 by 842 points, becomes 800 by 1132.
    return document.render(pageNo - 1, QSize(width, qRound(width * points.height() / points.width())));
}

} // namespace

std::map<std::string, std::string> renderBookImages(
    int pageCount, const std::map<std::string, FigureCrop> &crops, const std::string &pdfPath)
{
    QByteArray pdf = pdfPath.empty() ? writtenPdf(pageCount) : QByteArray();
    // The document reads through this buffer while rendering, so the buffer and its bytes are
    // declared first and outlive it.
    QBuffer in(&pdf);
    in.open(QIODevice::ReadOnly);
    QPdfDocument document;
    if (pdfPath.empty())
        document.load(&in);
    else
        document.load(QString::fromStdString(pdfPath));
    std::map<std::string, std::string> images;
    // The loaded document's count decides, not `pageCount`; a failed load has no pages, which also
    // skips every crop below.
    for (int page = 1; page <= document.pageCount(); ++page) {
        images[std::to_string(page) + "/s.png"] = png(rendered(document, page, smallWidth));
        images[std::to_string(page) + "/l.png"] = png(rendered(document, page, largeWidth));
    }
    for (const auto &[id, crop] : crops) {
        if (crop.pageNo < 1 || crop.pageNo > document.pageCount())
            continue;
        const QImage page = rendered(document, crop.pageNo, largeWidth);
        // A QRect made of two corners includes both, hence the minus one: fractions 0 to 1 of an
        // 800 wide page give columns 0 to 799.
        const QRect box(QPoint(qRound(crop.left * page.width()), qRound(crop.top * page.height())),
            QPoint(qRound(crop.right * page.width()) - 1, qRound(crop.bottom * page.height()) - 1));
        images["fig/" + id + ".png"] = png(page.copy(box));
    }
    return images;
}

} // namespace tavoni::fakebackend
