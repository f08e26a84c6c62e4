/*
 * Turns a step's text, with its menu marks, into markup for drawing or plain words for speech.
 */
#include "app/views/onboarding/tour/intro_tour_text.h"

#include <QStringList>

namespace tavoni {

namespace {

const QString introTourMenuMark = QStringLiteral("{menu}");

} // namespace

QString introTourRichText(
    const QString &text, const QString &menuGlyph, const QString &iconFamily, const QColor &iconColor)
{
    // The three-argument arg() fills all places in one pass, so a "%1" inside a value is not
    // replaced again.
    const QString glyph = QStringLiteral("<font face=\"%1\" color=\"%2\">%3</font>")
                              .arg(iconFamily.toHtmlEscaped(), iconColor.name(), menuGlyph.toHtmlEscaped());
    QStringList pieces;
    // Splitting comes before escaping so that the glyph's own tags survive; likewise, "<br>" goes
    // in after the escape. A mark at the very start gives an empty first piece, so its glyph is
    // still drawn.
    for (const QString &piece : text.split(introTourMenuMark))
        pieces.append(piece.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    return pieces.join(glyph);
}

QString introTourSpokenText(const QString &text)
{
    return QString(text).replace(introTourMenuMark, QStringLiteral("더 보기"));
}

} // namespace tavoni
