#pragma once

#include "app/services/export/pdf/pango_fonts.h"
#include "app/services/export/pdf/pdf_element.h"

#include <pango/pango.h>

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace tavoni::pdf {

/// An element laid out at one width, in points from its top-left corner: its height is what the measurer reports
/// and its items are what the canvas draws, so the two cannot disagree.
struct LaidElement
{
    struct Text
    {
        std::shared_ptr<PangoLayout> layout;
        QPointF at;
    };
    struct Fill
    {
        QRectF area;
        quint32 rgb;
    };
    struct Rule
    {
        QLineF line;
        double width;
        quint32 rgb;
    };
    struct Link
    {
        QRectF area;
        /// A URI, or the named destination when `internal`.
        QString target;
        bool internal;
    };
    struct Destination
    {
        QString name;
        QPointF at;
    };

    double height = 0;
    std::vector<Fill> fills;
    std::vector<Rule> rules;
    std::vector<Text> texts;
    std::vector<Link> links;
    std::vector<Destination> destinations;

    /// Takes over `other`'s items, moved by `offset`.
    void absorb(const LaidElement &other, QPointF offset);
};

/// Lays elements out with pango in the document's sizes, colours and spacings.
class PangoElementLayout
{
public:
    PangoElementLayout(PangoContext *context, PangoFonts fonts);

    LaidElement lay(const PdfElement &element, double width) const;

private:
    LaidElement layText(const PdfElement &element, double width) const;
    LaidElement layTocLine(const PdfElement &element, double width) const;
    LaidElement layTable(const PdfElement &element, double width) const;
    LaidElement layBox(const PdfElement &element, double width) const;
    LaidElement layLabel(const QString &label) const;

    PangoContext *m_context;
    PangoFonts m_fonts;
};

} // namespace tavoni::pdf
