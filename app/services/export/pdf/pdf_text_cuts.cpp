/*
 * Finds where a run of text can be cut so that its head fits a given height. Both cutters list
 * candidate positions in ascending order, then binary-search them by measuring the head each would
 * produce. One cuts between words and prefers a sentence end; the other cuts between characters
 * and repairs the inline mark it lands in. The first reports failure as an empty result, the
 * second by throwing.
 */
#include "app/services/export/pdf/pdf_text_cuts.h"

#include "app/core/text/ecma_text.h"
#include "app/services/export/pdf/pdf_inline.h"

#include <QRegularExpression>

namespace tavoni::pdf {

namespace {

bool isTableCell(const PdfElement &run)
{
    return run.role == PdfElement::Role::TableCellParagraph;
}

// Both bounds are strict: for a mark over 3 to 9, positions 4 to 8 are held, while a cut at 3 or 9
// leaves the mark whole.
const InlineMark *markHolding(const QList<InlineMark> &marks, qsizetype position)
{
    for (const InlineMark &mark : marks)
        if (mark.start < position && position < mark.end)
            return &mark;
    return nullptr;
}

// The pattern is anchored at the end, so `head` must come without trailing spaces; closing quotes
// and brackets may follow the punctuation.
bool endsSentence(const QString &head)
{
    static const QRegularExpression sentenceEnd(QStringLiteral(R"re([.!?。！？…][)"'”’]*$)re"));
    return sentenceEnd.match(head).hasMatch();
}

TextCut cutAt(QStringView text, qsizetype position)
{
    return { ecma::trimmedEnd(text.first(position)), ecma::trimmedStart(text.sliced(position)) };
}

/// The last index whose candidate fits, by binary search: heads grow with the index.
template<typename Fits> qsizetype lastFitting(qsizetype count, Fits fits)
{
    // `best` stays -1 when nothing fits or `count` is 0. A height that shrank at a later index
    // could make the search miss the last fit.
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

// "ab cd" gives 3 and 5. The loop skips a word ending at the text's end, so that position is added
// exactly once, below.
QList<qsizetype> textCuts(QStringView text, bool tableCell)
{
    static const QRegularExpression wordRe(QStringLiteral(R"(\S+\s*)"));
    const QList<InlineMark> marks = inlineMarks(text, tableCell);
    QList<qsizetype> cuts;
    auto it = wordRe.globalMatch(text);
    while (it.hasNext()) {
        const qsizetype end = it.next().capturedEnd();
        if (end < text.size() && !markHolding(marks, end))
            cuts.append(end);
    }
    cuts.append(text.size());
    return cuts;
}

std::optional<TextCut> fittingTextCut(const PdfElement &run, double available, PdfMeasurer &measurer)
{
    const QString &text = run.text;
    const QList<qsizetype> cuts = textCuts(text, isTableCell(run));
    const qsizetype fitting = lastFitting(cuts.size(), [&](qsizetype i) {
        return measurer.height(run.withText(ecma::trimmedEnd(QStringView(text).first(cuts[i])), run.continued))
            <= available;
    });
    if (fitting < 0)
        return std::nullopt;
    qsizetype chosen = fitting;
    // Walks back from the longest fit: with `fitting` 5 it tries 5, 4, 3 and 2, then settles for 5
    // if none ends a sentence.
    for (qsizetype i = fitting; i >= fitting / 2; --i) {
        if (endsSentence(ecma::trimmedEnd(QStringView(text).first(cuts[i])))) {
            chosen = i;
            break;
        }
    }
    return cutAt(text, cuts[chosen]);
}

TextCut emergencyTextSplit(const PdfElement &run, double available, PdfMeasurer &measurer)
{
    const QString &text = run.text;
    const QList<InlineMark> marks = inlineMarks(text, isTableCell(run));
    QList<qsizetype> cuts;
    for (qsizetype p = 1; p <= text.size(); ++p) {
        // Cutting here would separate the two halves of one surrogate pair and break the
        // character.
        if (p < text.size() && text[p - 1].isHighSurrogate() && text[p].isLowSurrogate())
            continue;
        const InlineMark *mark = markHolding(marks, p);
        // Inside a mark only its visible text may be cut, never its delimiters or a link's
        // address, and each half keeps at least one visible code unit.
        if (mark && !(mark->visibleStart < p && p < mark->visibleEnd))
            continue;
        cuts.append(p);
    }
    // A cut inside a mark closes it in the head and opens it again in the rest, so both halves draw as one did.
    const auto split = [&](qsizetype position) -> TextCut {
        const InlineMark *mark = markHolding(marks, position);
        if (!mark)
            return cutAt(text, position);
        const QString head = QStringView(text).first(position).toString();
        const QString rest = QStringView(text).sliced(position).toString();
        switch (mark->kind) {
        case InlineMark::Kind::Bold:
            return { head + QStringLiteral("**"), QStringLiteral("**") + rest };
        case InlineMark::Kind::Link:
            // The rest still carries the original `](url)` ending, so it needs only a new opening
            // bracket.
            return { head + QStringLiteral("](") + mark->url + u')', QStringLiteral("[") + rest };
        case InlineMark::Kind::Emphasis:
            return { head + u'*', u'*' + rest };
        case InlineMark::Kind::Code:
            break;
        }
        return { head + u'`', u'`' + rest };
    };
    // Measures the repaired head, closing delimiters included, because that is the text returned.
    const qsizetype fitting = lastFitting(cuts.size(),
        [&](qsizetype i) { return measurer.height(run.withText(split(cuts[i]).head, run.continued)) <= available; });
    // An empty text has no candidate positions and ends here too.
    if (fitting < 0)
        throw PdfExportError(kNothingFitsMessage);
    return split(cuts[fitting]);
}

} // namespace tavoni::pdf
