#pragma once

#include "app/services/export/pdf/pdf_element.h"

#include <QDateTime>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace tavoni::pdf {

/// The document's information entries.
struct PdfMetadata
{
    QString title;
    QString author;
    QString creator;
    /// UTC.
    QDateTime created;
};

/// Where the laid-out pages are drawn, in points from the page's top-left corner.
class PdfCanvas
{
public:
    virtual ~PdfCanvas() = default;

    virtual void setMetadata(const PdfMetadata &metadata) = 0;
    /// Starts a new A4 page; everything up to `endPage` is drawn on it.
    virtual void beginPage() = 0;
    virtual void endPage() = 0;
    /// Draws `element` with its top-left corner at `at`, laid out at `width` exactly as the measurer measured it,
    /// with the links and destinations the element carries.
    virtual void drawElement(const PdfElement &element, QPointF at, double width) = 0;

    /// `rgb` is 0xRRGGBB.
    virtual void fill(const QRectF &area, quint32 rgb) = 0;
    virtual void rule(const QLineF &line, double width, quint32 rgb) = 0;
    virtual void uriLink(const QRectF &area, const QString &uri) = 0;
    virtual void destinationLink(const QRectF &area, const QString &destination) = 0;
    virtual void destination(const QString &name, QPointF at) = 0;
};

} // namespace tavoni::pdf
