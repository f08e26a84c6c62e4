#include "app/services/export/pdf/pdf_inline.h"

#include "app/services/export/export_headings.h"

#include <QRegularExpression>
#include <QUrl>

namespace tavoni::pdf {

namespace {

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

QList<InlineSpan> inlineSpans(QStringView text, bool tableCell)
{
    static const QRegularExpression inlineRe(QStringLiteral(R"(\*\*(.+?)\*\*|\[([^\]]+)\]\(([^)]+)\)|`(.+?)`)"));
    static const QRegularExpression tableInlineRe(
        QStringLiteral(R"(\*\*(.+?)\*\*|\[([^\]]+)\]\(([^)]+)\)|`(.+?)`|\*([^*]+?)\*)"));
    QList<InlineSpan> spans;
    qsizetype copied = 0;
    auto it = (tableCell ? tableInlineRe : inlineRe).globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        appendPlain(spans, text.sliced(copied, m.capturedStart() - copied));
        copied = m.capturedEnd();
        if (m.capturedStart(1) >= 0) {
            spans.append({ InlineSpan::Kind::Bold, m.captured(1), {} });
        } else if (m.capturedStart(2) >= 0) {
            const QString url = m.captured(3).trimmed();
            if (isOpenableLink(url))
                spans.append({ InlineSpan::Kind::Link, m.captured(2), url });
            else
                appendPlain(spans, m.capturedView(2));
        } else {
            appendPlain(spans, m.capturedStart(4) >= 0 ? m.capturedView(4) : m.capturedView(5));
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
