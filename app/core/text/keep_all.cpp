/*
 * Finds the places for word joiners first and edits the text second. The text is cut into grapheme
 * clusters, these are grouped into words between white space, and words with Hangul yield offsets
 * at which joiners are then inserted. For Markdown a mask with a flag per UTF-16 unit is filled
 * beforehand, and offsets touching a marked unit are passed over. Whole strings are remembered in
 * static memos, while styled runs share the points of their combined text and return them, so that
 * offsets can be mapped back.
 */
#include "app/core/text/keep_all.h"

#include "app/core/text/keep_all_memo.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace tavoni {

namespace {

// The same set as ecma::isWhiteSpace, tested on a raw code unit; the two should change together.
bool isSpaceUnit(char16_t unit)
{
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0xA0 || unit == 0x1680
        || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F || unit == 0x205F
        || unit == 0x3000 || unit == 0xFEFF;
}

// Covers the composed syllables and the jamo blocks, so Korean in decomposed form counts as well.
bool isHangulUnit(char16_t unit)
{
    return (unit >= 0xAC00 && unit <= 0xD7A3) || (unit >= 0x1100 && unit <= 0x11FF)
        || (unit >= 0x3130 && unit <= 0x318F) || (unit >= 0xA960 && unit <= 0xA97F)
        || (unit >= 0xD7B0 && unit <= 0xD7FF);
}

// An existing joiner on either side rules a place out, so running over joined text again does not
// double its joiners.
bool isNoJoinUnit(char16_t unit)
{
    return unit == wordJoiner || unit == 0x200B || unit == 0xFEFF || unit == 0xAD;
}

bool hasHangul(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isHangulUnit(c.unicode()); });
}

/// The start of every grapheme cluster, then the text's length.
QList<qsizetype> clusterStarts(const QString &text)
{
    QList<qsizetype> starts { 0 };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        starts.append(next);
    // The last entry is an end mark, not a cluster: cluster k spans starts[k] to starts[k + 1],
    // and there are size() - 1 of them.
    if (starts.last() != text.size())
        starts.append(text.size());
    return starts;
}

using Mask = std::vector<bool>;

/// Marks inline code: the units between a run of n backticks and the next run of exactly n on the same line.
void protectInlineCode(const QString &text, qsizetype from, qsizetype to, Mask &mask)
{
    const auto runEnd = [&](qsizetype at) {
        while (at < to && text.at(at) == QLatin1Char('`'))
            ++at;
        return at;
    };
    qsizetype i = from;
    while (i < to) {
        if (text.at(i) != QLatin1Char('`')) {
            ++i;
            continue;
        }
        const qsizetype openEnd = runEnd(i);
        const qsizetype length = openEnd - i;
        qsizetype j = openEnd;
        qsizetype close = -1;
        while (j < to) {
            if (text.at(j) != QLatin1Char('`')) {
                ++j;
                continue;
            }
            const qsizetype end = runEnd(j);
            // Only a run of equal length closes. In "``a`b``" the single backtick at 3 is passed
            // over, the pair at 5 closes, and units 2 to 4 are marked.
            if (end - j == length) {
                close = j;
                break;
            }
            j = end;
        }
        if (close < 0) {
            // An unmatched run is plain text. The scan resumes behind all of it, so that its tail
            // cannot open a shorter run.
            i = openEnd;
            continue;
        }
        std::fill(mask.begin() + openEnd, mask.begin() + close, true);
        i = close + length;
    }
}

/// Marks math between "\(" and "\)" or "\[" and "\]", and the targets of links.
void protectMathAndLinkTargets(const QString &text, Mask &mask)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Units marked as code are stepped over, so a "\(" shown in code opens no math.
        if (mask[i]) {
            ++i;
            continue;
        }
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < n
            && (text.at(i + 1) == QLatin1Char('(') || text.at(i + 1) == QLatin1Char('['))) {
            const QString closing = text.at(i + 1) == QLatin1Char('(') ? QStringLiteral("\\)") : QStringLiteral("\\]");
            // The search runs over the whole text, so math may span several lines, unlike inline
            // code.
            const qsizetype close = text.indexOf(closing, i + 2);
            if (close < 0) {
                ++i;
                continue;
            }
            std::fill(mask.begin() + i + 2, mask.begin() + close, true);
            i = close + 2;
            continue;
        }
        if (c == QLatin1Char(']') && i + 1 < n && text.at(i + 1) == QLatin1Char('(')) {
            qsizetype lastClose = -1;
            // Takes the last ")" before white space, so that parentheses inside a target stay
            // covered: in "[가](a(b))" the closing one is at 8 and units 4 to 7 are marked.
            for (qsizetype j = i + 2; j < n && !isSpaceUnit(text.at(j).unicode()); ++j) {
                if (text.at(j) == QLatin1Char(')'))
                    lastClose = j;
            }
            if (lastClose < 0) {
                ++i;
                continue;
            }
            std::fill(mask.begin() + i + 2, mask.begin() + lastClose, true);
            i = lastClose + 1;
            continue;
        }
        ++i;
    }
}

Mask protectionMask(const QString &text)
{
    Mask mask(size_t(text.size()) + 1, false);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QList<bool> code = markdownCodeLines(lines);
    qsizetype start = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype end = start + lines[i].size();
        if (code[i])
            std::fill(mask.begin() + start, mask.begin() + end, true);
        else
            protectInlineCode(text, start, end, mask);
        // The extra 1 steps over the LF that split() took out, keeping line offsets in step with
        // the text.
        start = end + 1;
    }
    // Must come after the code passes, because it relies on their marks to skip code.
    protectMathAndLinkTargets(text, mask);
    return mask;
}

const QRegularExpression &bareUrlPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://|www\\."), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

/// The first bare-URL start inside [from, to) that the mask leaves open; -1 for none.
qsizetype bareUrlStart(const QString &text, qsizetype from, qsizetype to, const Mask *mask)
{
    const QString token = text.mid(from, to - from);
    QRegularExpressionMatchIterator matches = bareUrlPattern().globalMatch(token);
    while (matches.hasNext()) {
        const qsizetype at = from + matches.next().capturedStart();
        // A hit inside a masked link target does not count, so the Korean after the link in the
        // same word still gets its joiners.
        if (!mask || !(*mask)[size_t(at)])
            return at;
    }
    return -1;
}

bool clusterIsAscii(QStringView cluster)
{
    return std::all_of(cluster.begin(), cluster.end(), [](QChar c) { return c.unicode() < 128; });
}

bool clusterHasNoJoin(QStringView cluster)
{
    return std::any_of(cluster.begin(), cluster.end(), [](QChar c) { return isNoJoinUnit(c.unicode()); });
}

/// The points inside one word: clusters `first` to `last` - 1.
void tokenPoints(const QString &text, const QList<qsizetype> &starts, qsizetype first, qsizetype last, const Mask *mask,
    QList<qsizetype> &points)
{
    // A single cluster has no inside boundary, and an empty range has none either.
    if (last - first < 2)
        return;
    const QStringView view(text);
    if (!hasHangul(view.mid(starts[first], starts[last] - starts[first])))
        return;
    const qsizetype urlStart = bareUrlStart(text, starts[first], starts[last], mask);
    for (qsizetype a = first; a + 1 < last; ++a) {
        if (urlStart >= 0 && starts[a] >= urlStart)
            return;
        const QStringView left = view.mid(starts[a], starts[a + 1] - starts[a]);
        const QStringView right = view.mid(starts[a + 1], starts[a + 2] - starts[a + 1]);
        // Latin letters, digits and ASCII signs next to each other keep their usual breaks: "PDF를"
        // gets one point, at 3, between F and 를.
        if (clusterIsAscii(left) && clusterIsAscii(right))
            continue;
        if (clusterHasNoJoin(left) || clusterHasNoJoin(right))
            continue;
        const qsizetype boundary = starts[a + 1];
        // Checking the unit on both sides keeps joiners off the edges of a protected stretch as
        // well as out of its inside.
        if (mask && ((*mask)[size_t(boundary - 1)] || (*mask)[size_t(boundary)]))
            continue;
        points.append(boundary);
    }
}

// The points must ascend and count in the original text. Copying slice by slice keeps them valid,
// where inserting in place would shift each later one.
QString applyPoints(const QString &text, const QList<qsizetype> &points)
{
    QString out;
    out.reserve(text.size() + points.size());
    qsizetype from = 0;
    for (const qsizetype point : points) {
        out += QStringView(text).mid(from, point - from);
        out += QChar(wordJoiner);
        from = point;
    }
    out += QStringView(text).mid(from);
    return out;
}

bool matchesAt(const QString &line, const QRegularExpression &pattern)
{
    return pattern.match(line).hasMatch();
}

} // namespace

QList<qsizetype> keepAllJoinPoints(const QString &text, bool markdown)
{
    QList<qsizetype> points;
    if (text.isEmpty() || !hasHangul(text))
        return points;
    Mask mask;
    if (markdown)
        mask = protectionMask(text);
    const Mask *maskOrNone = markdown ? &mask : nullptr;
    const QList<qsizetype> starts = clusterStarts(text);
    const qsizetype clusters = starts.size() - 1;
    qsizetype i = 0;
    while (i < clusters) {
        // The first unit decides for the whole cluster, so a combining mark that follows a space
        // belongs to the gap, not to a word.
        if (isSpaceUnit(text.at(starts[i]).unicode())) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < clusters && !isSpaceUnit(text.at(starts[j]).unicode()))
            ++j;
        tokenPoints(text, starts, i, j, maskOrNone, points);
        i = j;
    }
    return points;
}

QString keepAll(const QString &text)
{
    if (text.isEmpty() || !hasHangul(text))
        return text;
    // Asked only after the Hangul test, so texts that need no joiner take no slot.
    static KeepAllMemo memo(256);
    return memo.get(text, [&text] { return applyPoints(text, keepAllJoinPoints(text)); });
}

QString keepAllMarkdown(const QString &text)
{
    if (text.isEmpty() || !hasHangul(text))
        return text;
    // A memo of its own, because the same source can give a different result when its code and
    // links are protected.
    static KeepAllMemo memo(64);
    return memo.get(text, [&text] { return applyPoints(text, keepAllJoinPoints(text, true)); });
}

QString stripKeepAll(const QString &text)
{
    if (!text.contains(QChar(wordJoiner)))
        return text;
    return QString(text).remove(QChar(wordJoiner));
}

QList<bool> markdownCodeLines(const QStringList &lines)
{
    static const QRegularExpression plainFence(QStringLiteral("^\\s*```"));
    static const QRegularExpression quotedFence(QStringLiteral("^\\s*(?:>\\s*)+```"));
    static const QRegularExpression quotedLine(QStringLiteral("^\\s*>"));
    QList<bool> code;
    code.reserve(lines.size());
    bool inFence = false;
    bool inQuotedFence = false;
    for (const QString &line : lines) {
        // Has to run before the line is judged: the line that leaves the quote is then treated as
        // ordinary and may open a plain fence itself.
        if (inQuotedFence && !matchesAt(line, quotedLine))
            inQuotedFence = false;
        // Inside a plain fence a quoted fence line is mere content. The two states therefore never
        // hold at once, since each is entered only while the other is off.
        if (inFence) {
            code.append(true);
            if (matchesAt(line, plainFence))
                inFence = false;
        } else if (matchesAt(line, quotedFence)) {
            code.append(true);
            inQuotedFence = !inQuotedFence;
        } else if (inQuotedFence) {
            code.append(true);
        } else if (matchesAt(line, plainFence)) {
            code.append(true);
            inFence = true;
        } else {
            code.append(false);
        }
    }
    return code;
}

qsizetype KeepAllPositions::toSource(qsizetype joinedOffset) const
{
    // The k-th joiner sits at points[k] + k of the joined text; those positions ascend, so bisect for how many
    // lie before the offset.
    qsizetype low = 0;
    qsizetype high = points.size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (points[mid] + mid < joinedOffset)
            low = mid + 1;
        else
            high = mid;
    }
    // For "가나다" with points 1 and 2 the joiners sit at 1 and 3. Joined offset 4 has two before it
    // and maps to 2; offset 2 has one before it and maps to 1.
    return joinedOffset - low;
}

QString plainTextOf(const InlineRuns &runs)
{
    QString text;
    // A placeholder must add exactly one unit, because keepAllSpan advances its offset by 1 for
    // it.
    for (const InlineRun &run : runs)
        text += run.placeholder ? QString(QChar(0xFFFC)) : run.text;
    return text;
}

std::pair<KeepAllPositions, InlineRuns> keepAllSpan(const InlineRuns &runs)
{
    // Points come from all runs together, so a word whose syllables differ in style is joined
    // across the run border too.
    const QList<qsizetype> points = keepAllJoinPoints(plainTextOf(runs));
    if (points.isEmpty())
        return { KeepAllPositions {}, runs };
    InlineRuns joined;
    joined.reserve(runs.size());
    qsizetype offset = 0;
    qsizetype next = 0;
    for (const InlineRun &run : runs) {
        if (run.placeholder) {
            if (next < points.size() && points[next] == offset) {
                // The joiner run copies style and link, so that a linked or highlighted stretch is
                // not interrupted in front of the placeholder.
                InlineRun joiner = run;
                joiner.placeholder = false;
                joiner.text = QString(QChar(wordJoiner));
                joined.append(joiner);
                ++next;
            }
            joined.append(run);
            offset += 1;
            continue;
        }
        const qsizetype length = run.text.size();
        QList<qsizetype> local;
        // A point on a border goes to the run that starts there. Runs "가나" and "다" have points 1
        // and 2: the first takes 1, the second takes 2 as local 0 and begins with the joiner.
        while (next < points.size() && points[next] >= offset && points[next] < offset + length)
            local.append(points[next++] - offset);
        InlineRun rebuilt = run;
        rebuilt.text = applyPoints(run.text, local);
        joined.append(rebuilt);
        offset += length;
    }
    return { KeepAllPositions { points }, joined };
}

} // namespace tavoni
