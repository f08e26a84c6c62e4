#pragma once

#include "app/services/export/pdf/pango_element_layout.h"
#include "app/services/export/pdf/pdf_canvas.h"
#include "app/services/export/pdf/pdf_fonts.h"
#include "app/services/export/pdf/pdf_measurer.h"

#include <cairo.h>
#include <pango/pango.h>

#include <QByteArray>

#include <memory>
#include <optional>

namespace tavoni::pdf {

/// A PDF document written into memory with cairo, its elements laid out with pango: the measurer and the canvas
/// of one build, sharing one layout path. Lives on one thread for one build.
class PangoPdfDocument final : public PdfMeasurer, public PdfCanvas
{
public:
    /// Throws `PdfExportError` when a font is missing or substituted.
    explicit PangoPdfDocument(const PdfFonts &fonts);
    ~PangoPdfDocument() override;
    PangoPdfDocument(const PangoPdfDocument &) = delete;
    PangoPdfDocument &operator=(const PangoPdfDocument &) = delete;

    double height(const PdfElement &element) override;

    void setMetadata(const PdfMetadata &metadata) override;
    void beginPage() override;
    void endPage() override;
    void drawElement(const PdfElement &element, QPointF at, double width) override;
    void fill(const QRectF &area, quint32 rgb) override;
    void rule(const QLineF &line, double width, quint32 rgb) override;
    void uriLink(const QRectF &area, const QString &uri) override;
    void destinationLink(const QRectF &area, const QString &destination) override;
    void destination(const QString &name, QPointF at) override;

    /// Ends the document and hands over its bytes.
    QByteArray finish();

private:
    void release();
    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length);

    QByteArray m_bytes;
    cairo_surface_t *m_surface = nullptr;
    cairo_t *m_cairo = nullptr;
    PangoFontMap *m_fontMap = nullptr;
    PangoContext *m_context = nullptr;
    std::optional<PangoElementLayout> m_layout;
};

} // namespace tavoni::pdf
