/*
 * Checks, before anything is laid out, that the text, emoji and icon fonts are really available,
 * and returns the family names to set a document in. Each font is loaded through pango and then
 * described again, since the font map may answer a request with a different family. The first font
 * that fails ends the check with an exception.
 */
#include "app/services/export/pdf/pango_fonts.h"

#include "app/services/export/pdf/pdf_measurer.h"

#include <memory>

namespace tavoni::pdf {

namespace {

const QString kTextFamily = QStringLiteral("Noto Sans CJK KR");
const QString kEmojiFamily = QStringLiteral("Symbola");

[[noreturn]] void missing(const QString &family)
{
    throw PdfExportError(QStringLiteral("PDF 글꼴을 불러오지 못했습니다: %1").arg(family).toStdString());
}

/// The font the map gives for exactly `family` at `weight`, checked to be that family.
std::shared_ptr<PangoFont> loadExactly(
    PangoFontMap *fontMap, PangoContext *context, const QString &family, PangoWeight weight)
{
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> wanted(
        pango_font_description_new(), &pango_font_description_free);
    const QByteArray name = family.toUtf8();
    pango_font_description_set_family(wanted.get(), name.constData());
    pango_font_description_set_weight(wanted.get(), weight);
    // The size only completes the request; the family and weight are what gets checked.
    pango_font_description_set_absolute_size(wanted.get(), 10 * PANGO_SCALE);
    // Returns a reference of our own, released by `held` below on the throwing paths too.
    PangoFont *font = pango_font_map_load_font(fontMap, context, wanted.get());
    if (!font)
        missing(family);
    std::shared_ptr<PangoFont> held(font, g_object_unref);
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> got(
        pango_font_describe(font), &pango_font_description_free);
    // What was really loaded, which can differ from `wanted`. The string belongs to `got`.
    const char *gotFamily = pango_font_description_get_family(got.get());
    if (!gotFamily || QString::fromUtf8(gotFamily).compare(family, Qt::CaseInsensitive) != 0)
        missing(family);
    // Without this, a regular face could stand in for a missing bold one.
    if (pango_font_description_get_weight(got.get()) != weight)
        missing(family);
    return held;
}

} // namespace

PangoFonts resolvePangoFonts(PangoFontMap *fontMap, PangoContext *context, const PdfFonts &fonts)
{
    // Loaded only for the check; the fonts themselves are dropped and later looked up again by
    // name.
    loadExactly(fontMap, context, kTextFamily, PANGO_WEIGHT_NORMAL);
    loadExactly(fontMap, context, kTextFamily, PANGO_WEIGHT_BOLD);
    loadExactly(fontMap, context, kEmojiFamily, PANGO_WEIGHT_NORMAL);
    if (fonts.iconFamily.isEmpty())
        missing(QStringLiteral("(icon)"));
    const std::shared_ptr<PangoFont> icon = loadExactly(fontMap, context, fonts.iconFamily, PANGO_WEIGHT_NORMAL);
    if (!pango_font_has_char(icon.get(), gunichar(fonts.keyPointGlyph)))
        missing(fonts.iconFamily);
    // Pango tries the families in order, so the emoji font serves only characters the text font
    // lacks.
    return { kTextFamily + QStringLiteral(",") + kEmojiFamily, fonts.iconFamily, fonts.keyPointGlyph };
}

} // namespace tavoni::pdf
