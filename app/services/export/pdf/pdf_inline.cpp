/*
 * Reads inline Markdown and gives it back as marks, as styled spans or as bare text. `inlineMarks`
 * finds the marks with one pattern, and `inlineSpans` walks them, copying the plain text between
 * them. `stripInline` works apart from these two, by replacement on the whole string.
 */
#include "app/services/export/pdf/pdf_inline.h"

#include "app/services/export/export_headings.h"

#include <QRegularExpression>
#include <QUrl>

namespace tavoni::pdf {

namespace {

// Joins plain text to a plain span before it, so "a `b` c" ends as the single span "a b c". Empty
// text adds nothing.
void appendPlain(QList<InlineSpan> &spans, QStringView text)
{
    if (text.isEmpty())
        return;
    if (!spans.isEmpty() && spans.constLast().kind == InlineSpan::Kind::Plain)
        spans.last().text += text;
    else
        spans.append({ InlineSpan::Kind::Plain, text.toString(), {} });
}

} // namespace

QList<InlineMark> inlineMarks(QStringView text, bool tableCell)
{
    static const QRegularExpression inlineRe(QStringLiteral(R"(\*\*(.+?)\*\*|\[([^\]]+)\]\(([^)]+)\)|`(.+?)`)"));
    static const QRegularExpression tableInlineRe(
        QStringLiteral(R"(\*\*(.+?)\*\*|\[([^\]]+)\]\(([^)]+)\)|`(.+?)`|\*([^*]+?)\*)"));
    QList<InlineMark> marks;
    // Matches do not overlap, so marks do not nest: "**a `b`**" is one bold mark that shows the
    // backticks.
    auto it = (tableCell ? tableInlineRe : inlineRe).globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // An unmatched group starts at -1, so the first group found names the kind; group 5 exists
        // in the table pattern only. For "see **x**" the mark spans 4 to 9 and its visible text 6
        // to 7.
        const auto [kind, shown] = m.capturedStart(1) >= 0 ? std::pair(InlineMark::Kind::Bold, 1)
            : m.capturedStart(2) >= 0                      ? std::pair(InlineMark::Kind::Link, 2)
            : m.capturedStart(4) >= 0                      ? std::pair(InlineMark::Kind::Code, 4)
                                                           : std::pair(InlineMark::Kind::Emphasis, 5);
        marks.append({ kind, m.capturedStart(), m.capturedEnd(), m.capturedStart(shown), m.capturedEnd(shown),
            kind == InlineMark::Kind::Link ? m.captured(3) : QString() });
    }
    return marks;
}

QList<InlineSpan> inlineSpans(QStringView text, bool tableCell)
{
    QList<InlineSpan> spans;
    // End of the last mark handled; the text from here to the next mark is plain.
    qsizetype copied = 0;
    for (const InlineMark &mark : inlineMarks(text, tableCell)) {
        appendPlain(spans, text.sliced(copied, mark.start - copied));
        copied = mark.end;
        const QStringView shown = text.sliced(mark.visibleStart, mark.visibleEnd - mark.visibleStart);
        switch (mark.kind) {
        case InlineMark::Kind::Bold:
            spans.append({ InlineSpan::Kind::Bold, shown.toString(), {} });
            break;
        case InlineMark::Kind::Link:
            if (const QString url = mark.url.trimmed(); isOpenableLink(url))
                spans.append({ InlineSpan::Kind::Link, shown.toString(), url });
            else
                appendPlain(spans, shown);
            break;
        case InlineMark::Kind::Code:
        case InlineMark::Kind::Emphasis:
            appendPlain(spans, shown);
            break;
        }
    }
    appendPlain(spans, text.sliced(copied));
    return spans;
}

bool isOpenableLink(QStringView url)
{
    const QUrl parsed(url.toString(), QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !parsed.host().isEmpty();
    return scheme == QLatin1String("mailto") && !parsed.path().isEmpty();
}

QString stripInline(QStringView text)
{
    static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
    static const QRegularExpression emphasis(QStringLiteral(R"(\*([^*]+?)\*)"));
    static const QRegularExpression code(QStringLiteral(R"(`(.+?)`)"));
    QString stripped = text.toString();
    // Bold has to go before emphasis: on "**x**" the emphasis pattern would take the inner "*x*"
    // and leave "*x*" behind. Links are not touched.
    stripped.replace(bold, QStringLiteral("\\1"));
    stripped.replace(emphasis, QStringLiteral("\\1"));
    stripped.replace(code, QStringLiteral("\\1"));
    stripped.remove(QStringLiteral("**"));
    return stripped.trimmed();
}

QString withoutEmoji(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested and copied as one character; a lone surrogate is tested by
        // itself.
        const bool pair = i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (!isEmojiCodePoint(c))
            kept.append(text.sliced(i, pair ? 2 : 1));
        if (pair)
            ++i;
    }
    return kept;
}

} // namespace tavoni::pdf
