#include "app/services/export/pdf/pdf_text_cuts.h"

#include <QRegularExpression>

namespace tavoni::pdf {

namespace {

enum class SpanKind { Bold, Link, Code };

struct Span
{
    SpanKind kind;
    qsizetype start;
    qsizetype end;
    /// Where the visible text lies inside the marks.
    qsizetype visibleStart;
    qsizetype visibleEnd;
    QString url;
};

QList<Span> spansOf(QStringView text)
{
    static const QRegularExpression inlineRe(QStringLiteral(R"(\*\*(.+?)\*\*|\[([^\]]+)\]\(([^)]+)\)|`(.+?)`)"));
    QList<Span> spans;
    auto it = inlineRe.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(1) >= 0)
            spans.append({ SpanKind::Bold, m.capturedStart(), m.capturedEnd(), m.capturedStart(1), m.capturedEnd(1) });
        else if (m.capturedStart(2) >= 0)
            spans.append({ SpanKind::Link, m.capturedStart(), m.capturedEnd(), m.capturedStart(2), m.capturedEnd(2),
                m.captured(3) });
        else
            spans.append({ SpanKind::Code, m.capturedStart(), m.capturedEnd(), m.capturedStart(4), m.capturedEnd(4) });
    }
    return spans;
}

const Span *spanHolding(const QList<Span> &spans, qsizetype position)
{
    for (const Span &span : spans)
        if (span.start < position && position < span.end)
            return &span;
    return nullptr;
}

QString trimmedEnd(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.first(end).toString();
}

QString trimmedStart(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.sliced(start).toString();
}

bool endsSentence(const QString &head)
{
    static const QRegularExpression sentenceEnd(QStringLiteral(R"re([.!?。！？…][)"'”’]*$)re"));
    return sentenceEnd.match(head).hasMatch();
}

TextCut cutAt(QStringView text, qsizetype position)
{
    return { trimmedEnd(text.first(position)), trimmedStart(text.sliced(position)) };
}

/// The last index whose candidate fits, by binary search: heads grow with the index.
template<typename Fits> qsizetype lastFitting(qsizetype count, Fits fits)
{
    qsizetype low = 0;
    qsizetype high = count - 1;
    qsizetype best = -1;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        if (fits(mid)) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return best;
}

} // namespace

QList<qsizetype> textCuts(QStringView text)
{
    static const QRegularExpression wordRe(QStringLiteral(R"(\S+\s*)"));
    const QList<Span> spans = spansOf(text);
    QList<qsizetype> cuts;
    auto it = wordRe.globalMatch(text);
    while (it.hasNext()) {
        const qsizetype end = it.next().capturedEnd();
        if (end < text.size() && !spanHolding(spans, end))
            cuts.append(end);
    }
    cuts.append(text.size());
    return cuts;
}

std::optional<TextCut> fittingTextCut(const PdfElement &run, double available, PdfMeasurer &measurer)
{
    const QString &text = run.text;
    const QList<qsizetype> cuts = textCuts(text);
    const qsizetype fitting = lastFitting(cuts.size(), [&](qsizetype i) {
        return measurer.height(run.withText(trimmedEnd(QStringView(text).first(cuts[i])), run.continued)) <= available;
    });
    if (fitting < 0)
        return std::nullopt;
    qsizetype chosen = fitting;
    for (qsizetype i = fitting; i >= fitting / 2; --i) {
        if (endsSentence(trimmedEnd(QStringView(text).first(cuts[i])))) {
            chosen = i;
            break;
        }
    }
    return cutAt(text, cuts[chosen]);
}

TextCut emergencyTextSplit(const PdfElement &run, double available, PdfMeasurer &measurer)
{
    const QString &text = run.text;
    const QList<Span> spans = spansOf(text);
    QList<qsizetype> cuts;
    for (qsizetype p = 1; p <= text.size(); ++p) {
        if (p < text.size() && text[p - 1].isHighSurrogate() && text[p].isLowSurrogate())
            continue;
        const Span *span = spanHolding(spans, p);
        if (span && !(span->visibleStart < p && p < span->visibleEnd))
            continue;
        cuts.append(p);
    }
    const auto split = [&](qsizetype position) -> TextCut {
        const Span *span = spanHolding(spans, position);
        if (!span)
            return cutAt(text, position);
        const QStringView view(text);
        switch (span->kind) {
        case SpanKind::Bold:
            return { view.first(position).toString() + QStringLiteral("**"),
                QStringLiteral("**") + view.sliced(position).toString() };
        case SpanKind::Link:
            return { view.first(position).toString() + QStringLiteral("](") + span->url + u')',
                QStringLiteral("[") + view.sliced(position).toString() };
        case SpanKind::Code:
            break;
        }
        return { view.first(position).toString() + u'`', QStringLiteral("`") + view.sliced(position).toString() };
    };
    const qsizetype fitting = lastFitting(cuts.size(),
        [&](qsizetype i) { return measurer.height(run.withText(split(cuts[i]).head, run.continued)) <= available; });
    if (fitting < 0)
        throw PdfExportError(kNothingFitsMessage);
    return split(cuts[fitting]);
}

} // namespace tavoni::pdf
