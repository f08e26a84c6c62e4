/*
 * Turns a list of inline runs into one rich text string. Each run is escaped, wrapped in tags for
 * its link and styles, and appended in order inside one outer span. The helpers hold no state, so
 * the result depends on the runs and the accent colour alone.
 */
#include "app/widgets/inline_rich_text.h"

#include "app/theme/palette.h"

#include <QColor>

namespace tavoni {

namespace {

// The text document draws a background with the alpha of its colour, so the accent is given with its opacity.
QString backgroundOf(double opacity)
{
    const QColor accent = QColor::fromRgb(palette::accent);
    // Alpha is written on a scale of 0 to 255: an opacity of 0.1 gives 25.5, rounded to 26.
    return QStringLiteral("<span style=\"background-color:rgba(%1,%2,%3,%4)\">")
        .arg(accent.red())
        .arg(accent.green())
        .arg(accent.blue())
        .arg(qRound(opacity * 255));
}

QString escaped(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // Must follow the escaping, or the inserted break tags would be escaped and show as text.
    out.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return out;
}

} // namespace

QString inlineRichText(const InlineRuns &runs)
{
    // Without pre-wrap, rich text would collapse runs of spaces into one.
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const InlineRun &run : runs) {
        if (run.placeholder) {
            html += QChar(0xFFFC);
            continue;
        }
        QString open;
        QString close;
        // Opening tags are appended and closing tags prepended, so they nest: bold then italic
        // opens b, i and closes i, b.
        const auto wrap = [&open, &close](const QString &tag) {
            open += QLatin1Char('<') + tag + QLatin1Char('>');
            close.prepend(QStringLiteral("</") + tag + QLatin1Char('>'));
        };
        if (!run.link.isEmpty()) {
            // The link is outermost, and escaping its target keeps a quote from ending the
            // attribute.
            open += QStringLiteral("<a style=\"color:#10b981\" href=\"") + run.link.toHtmlEscaped()
                + QStringLiteral("\">");
            close.prepend(QStringLiteral("</a>"));
        }
        if (run.style.testFlag(InlineStyleFlag::bold))
            wrap(QStringLiteral("b"));
        if (run.style.testFlag(InlineStyleFlag::italic))
            wrap(QStringLiteral("i"));
        if (run.style.testFlag(InlineStyleFlag::strikethrough))
            wrap(QStringLiteral("s"));
        if (run.style.testFlag(InlineStyleFlag::code) || run.style.testFlag(InlineStyleFlag::math))
            wrap(QStringLiteral("code"));
        if (run.style.testFlag(InlineStyleFlag::highlight) || run.style.testFlag(InlineStyleFlag::softHighlight)) {
            // With both flags set, the stronger highlight wins.
            open += backgroundOf(run.style.testFlag(InlineStyleFlag::highlight) ? 0.3 : 0.1);
            close.prepend(QStringLiteral("</span>"));
        }
        html += open + escaped(run.text) + close;
    }
    html += QStringLiteral("</span>");
    return html;
}

} // namespace tavoni
