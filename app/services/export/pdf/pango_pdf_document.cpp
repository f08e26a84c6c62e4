/*
 * Writes a PDF into memory with cairo, drawing elements that `PangoElementLayout` has laid out.
 * The constructor builds the surface, the pango context and the layouter; `height` and
 * `drawElement` then lay out the same way, one to measure and one to paint. Each page goes between
 * `beginPage` and `endPage`, and `finish` comes last, as only closing the surface completes the
 * bytes that `write` has been collecting.
 */
#include "app/services/export/pdf/pango_pdf_document.h"

#include "app/services/export/pdf/pdf_date.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

namespace tavoni::pdf {

namespace {

void setSource(cairo_t *cairo, quint32 rgb)
{
    cairo_set_source_rgb(cairo, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

/// A value inside a tag's attribute string: single-quoted, its quotes and backslashes escaped.
QByteArray quoted(const QString &value)
{
    // Backslashes go first; the other way round, those added for the quotes would be doubled.
    // "it's" becomes 'it\'s'.
    QByteArray escaped = value.toUtf8();
    escaped.replace("\\", "\\\\");
    escaped.replace("'", "\\'");
    return "'" + escaped + "'";
}

QByteArray rectAttribute(const QRectF &area)
{
    // Fixed notation with a decimal point whatever the locale, as cairo's attribute parser
    // expects.
    return QStringLiteral(" rect=[%1 %2 %3 %4]")
        .arg(area.x(), 0, 'f', 3)
        .arg(area.y(), 0, 'f', 3)
        .arg(area.width(), 0, 'f', 3)
        .arg(area.height(), 0, 'f', 3)
        .toLatin1();
}

} // namespace

PangoPdfDocument::PangoPdfDocument(const PdfFonts &fonts)
{
    // Cairo keeps `this` for its later calls to `write`, so the object must stay at its address
    // while the surface lives.
    m_surface = cairo_pdf_surface_create_for_stream(&PangoPdfDocument::write, this, kPageWidth, kPageHeight);
    m_cairo = cairo_create(m_surface);
    // A font map of this build's own: nothing of it outlives the document or is shared with another thread.
    m_fontMap = pango_cairo_font_map_new();
    m_context = pango_font_map_create_context(m_fontMap);
    pango_cairo_update_context(m_cairo, m_context);
    // A constructor that throws gets no destructor call, so a missing font has to release the
    // handles here.
    try {
        m_layout.emplace(m_context, resolvePangoFonts(m_fontMap, m_context, fonts));
    } catch (...) {
        release();
        throw;
    }
}

PangoPdfDocument::~PangoPdfDocument()
{
    release();
}

// The layouter goes first because it borrows the context. Destroying an unfinished surface may
// still call `write`, which works because `m_bytes` outlives this body. Clearing the pointers
// makes a second call harmless.
void PangoPdfDocument::release()
{
    m_layout.reset();
    if (m_context)
        g_object_unref(m_context);
    if (m_fontMap)
        g_object_unref(m_fontMap);
    if (m_cairo)
        cairo_destroy(m_cairo);
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_context = nullptr;
    m_fontMap = nullptr;
    m_cairo = nullptr;
    m_surface = nullptr;
}

cairo_status_t PangoPdfDocument::write(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<PangoPdfDocument *>(closure)->m_bytes.append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Measures at the column width, so the result holds for `drawElement` only when that is given the
// same width.
double PangoPdfDocument::height(const PdfElement &element)
{
    return m_layout->lay(element, kColumnWidth).height;
}

void PangoPdfDocument::setMetadata(const PdfMetadata &metadata)
{
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, metadata.title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_AUTHOR, metadata.author.toUtf8().constData());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, metadata.creator.toUtf8().constData());
    cairo_pdf_surface_set_metadata(
        m_surface, CAIRO_PDF_METADATA_CREATE_DATE, writerCreationDate(metadata.created).toLatin1().constData());
}

// Cairo accepts a page size only before anything is drawn on the page.
void PangoPdfDocument::beginPage()
{
    cairo_pdf_surface_set_size(m_surface, kPageWidth, kPageHeight);
}

void PangoPdfDocument::endPage()
{
    cairo_show_page(m_cairo);
}

// Fills come first, then rules, then text, so a box's background does not cover its words.
void PangoPdfDocument::drawElement(const PdfElement &element, QPointF at, double width)
{
    const LaidElement laid = m_layout->lay(element, width);
    for (const LaidElement::Fill &area : laid.fills)
        fill(area.area.translated(at), area.rgb);
    for (const LaidElement::Rule &line : laid.rules)
        rule(line.line.translated(at), line.width, line.rgb);
    for (const LaidElement::Text &text : laid.texts) {
        cairo_move_to(m_cairo, at.x() + text.at.x(), at.y() + text.at.y());
        // The layout carries its own base colour, so the source left over from a fill or rule does
        // not show in the text.
        pango_cairo_show_layout(m_cairo, text.layout.get());
    }
    for (const LaidElement::Link &link : laid.links) {
        if (link.internal)
            destinationLink(link.area.translated(at), link.target);
        else
            uriLink(link.area.translated(at), link.target);
    }
    for (const LaidElement::Destination &target : laid.destinations)
        destination(target.name, target.at + at);
}

void PangoPdfDocument::fill(const QRectF &area, quint32 rgb)
{
    setSource(m_cairo, rgb);
    cairo_rectangle(m_cairo, area.x(), area.y(), area.width(), area.height());
    cairo_fill(m_cairo);
}

void PangoPdfDocument::rule(const QLineF &line, double width, quint32 rgb)
{
    setSource(m_cairo, rgb);
    cairo_set_line_width(m_cairo, width);
    cairo_move_to(m_cairo, line.x1(), line.y1());
    cairo_line_to(m_cairo, line.x2(), line.y2());
    cairo_stroke(m_cairo);
}

void PangoPdfDocument::uriLink(const QRectF &area, const QString &uri)
{
    // The tag encloses no drawing, so the clickable area has to be stated as a rectangle.
    const QByteArray attributes = "uri=" + quoted(uri) + rectAttribute(area);
    cairo_tag_begin(m_cairo, CAIRO_TAG_LINK, attributes.constData());
    cairo_tag_end(m_cairo, CAIRO_TAG_LINK);
}

void PangoPdfDocument::destinationLink(const QRectF &area, const QString &destination)
{
    // `dest` must equal the `name` given to `destination` for the jump to resolve.
    const QByteArray attributes = "dest=" + quoted(destination) + rectAttribute(area);
    cairo_tag_begin(m_cairo, CAIRO_TAG_LINK, attributes.constData());
    cairo_tag_end(m_cairo, CAIRO_TAG_LINK);
}

void PangoPdfDocument::destination(const QString &name, QPointF at)
{
    const QByteArray attributes = "name=" + quoted(name)
        + QStringLiteral(" x=%1 y=%2").arg(at.x(), 0, 'f', 3).arg(at.y(), 0, 'f', 3).toLatin1();
    cairo_tag_begin(m_cairo, CAIRO_TAG_DEST, attributes.constData());
    cairo_tag_end(m_cairo, CAIRO_TAG_DEST);
}

// Ends the document: nothing can be drawn afterwards. The status is read after finishing so that
// errors from writing the last parts count too.
QByteArray PangoPdfDocument::finish()
{
    cairo_surface_finish(m_surface);
    const cairo_status_t status = cairo_surface_status(m_surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw PdfExportError(QStringLiteral("PDF를 만들지 못했습니다: %1")
                                 .arg(QString::fromUtf8(cairo_status_to_string(status)))
                                 .toStdString());
    // Hands the buffer over without a copy and leaves an empty one behind.
    return std::exchange(m_bytes, {});
}

} // namespace tavoni::pdf
