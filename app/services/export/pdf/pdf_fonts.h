#pragma once

#include <QString>

namespace tavoni::pdf {

/// The fonts a document is set in besides its text fonts: the key-point label's glyph comes from the app's icon
/// font, which the caller names (the theme's role table sits above the services).
struct PdfFonts
{
    QString iconFamily;
    char32_t keyPointGlyph = 0;
};

} // namespace tavoni::pdf
