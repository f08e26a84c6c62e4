#pragma once

#include "app/services/export/pdf/pdf_fonts.h"

#include <pango/pango.h>

#include <QString>

namespace tavoni::pdf {

/// The families a document is set in, each checked to be installed as itself.
struct PangoFonts
{
    /// Text family with the emoji fallback after it, as a pango family list.
    QString text;
    QString icon;
    char32_t keyPointGlyph = 0;
};

/// Loads every family the document needs from `fontMap` and checks that none was substituted and that the icon
/// font holds the key-point glyph. Throws `PdfExportError` otherwise: a substitute would embed another typeface
/// and could lack the Korean glyphs.
PangoFonts resolvePangoFonts(PangoFontMap *fontMap, PangoContext *context, const PdfFonts &fonts);

} // namespace tavoni::pdf
