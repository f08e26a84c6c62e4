/*
 * Matches key-point boxes to major sections by time, and splits a box's text into its numbered
 * items so that they can stand beside the subsections. The two jobs are separate: the first looks
 * only at start times, the second only at the text and the counts it is given.
 */
#include "app/models/notes/core_box_pairing.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace tavoni {

namespace {

struct Candidate
{
    int box;
    double distance;
    int major;
};

// Group 1 keeps the indent and quote mark, group 2 is the number, and the match ends after the
// dot, so the closing asterisks stay in the rest of the line.
const QRegularExpression &itemLinePattern()
{
    // The start of a bold numbered item, also inside a block quote.
    static const QRegularExpression pattern(QStringLiteral("^(\\s*(?:>\\s*)?)\\*\\*(\\d+)\\."));
    return pattern;
}

} // namespace

QList<std::optional<int>> pairBoxesWithMajors(
    const QList<CoreBox> &boxes, const QList<std::optional<double>> &majorStarts)
{
    std::vector<Candidate> candidates;
    for (int major = 0; major < majorStarts.size(); ++major) {
        if (!majorStarts[major])
            continue;
        for (int box = 0; box < boxes.size(); ++box) {
            const double distance = std::abs(boxes[box].start - *majorStarts[major]);
            if (distance < 1.0)
                candidates.push_back({ box, distance, major });
        }
    }
    // Sorting by distance lets the closest pairs claim each other first. With majors at 10.0 and
    // 10.6 and one box at 10.5, the pair at distance 0.1 comes first, so the box goes to the
    // second major and the first gets none.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return std::tie(a.distance, a.major, a.box) < std::tie(b.distance, b.major, b.box);
    });

    QList<std::optional<int>> boxOfMajor(majorStarts.size());
    std::vector<bool> used(boxes.size(), false);
    for (const Candidate &c : candidates) {
        if (boxOfMajor[c.major] || used[c.box])
            continue;
        boxOfMajor[c.major] = c.box;
        used[c.box] = true;
    }
    return boxOfMajor;
}

std::optional<int> boxIndexForMajor(
    const QList<CoreBox> &boxes, const QList<std::optional<double>> &majorStarts, int majorIndex)
{
    if (majorIndex < 0 || majorIndex >= majorStarts.size())
        return std::nullopt;
    // The whole pairing is worked out even for one major, because a nearer major may have claimed
    // the box.
    return pairBoxesWithMajors(boxes, majorStarts)[majorIndex];
}

CoreBoxPairing pairCoreBox(const QString &boxMarkdown, int majorNumber, int expectedItems)
{
    QStringList lines = boxMarkdown.split(QLatin1Char('\n'));
    QList<int> itemLines;
    for (int i = 0; i < lines.size(); ++i) {
        if (itemLinePattern().match(lines[i]).hasMatch())
            itemLines.append(i);
    }
    // A box with fewer than two items stays whole and unpaired, even when one item is expected.
    if (itemLines.size() < 2)
        return { boxMarkdown, false, { CoreBoxChunk { {}, boxMarkdown.trimmed(), std::nullopt } } };

    CoreBoxPairing pairing;
    pairing.paired = expectedItems >= 1 && itemLines.size() == expectedItems;
    const bool renumber = pairing.paired && majorNumber > 0;

    // Text above the first item becomes a chunk without an item line or index, unless it is blank.
    if (itemLines.first() > 0) {
        const QString leadIn = lines.mid(0, itemLines.first()).join(QLatin1Char('\n')).trimmed();
        if (!leadIn.isEmpty())
            pairing.chunks.append({ {}, leadIn, std::nullopt });
    }
    for (int d = 0; d < itemLines.size(); ++d) {
        const int first = itemLines[d];
        const int end = d + 1 < itemLines.size() ? itemLines[d + 1] : lines.size();
        // The line is rewritten in `lines` itself, so the chunk below and the joined text at the
        // end both carry the new number. For major 3, "> **2.** Title" becomes "> **3-2.** Title".
        // The line count stays the same, which keeps the positions in `itemLines` valid.
        if (renumber) {
            const QRegularExpressionMatch match = itemLinePattern().match(lines[first]);
            lines[first] = match.captured(1) + QStringLiteral("**") + QString::number(majorNumber) + QLatin1Char('-')
                + match.captured(2) + QLatin1Char('.') + lines[first].mid(match.capturedEnd(0));
        }
        const QString body = lines.mid(first + 1, end - first - 1).join(QLatin1Char('\n')).trimmed();
        pairing.chunks.append({ lines[first], body, pairing.paired ? std::optional<int>(d) : std::nullopt });
    }
    pairing.boxMarkdown = pairing.paired ? lines.join(QLatin1Char('\n')) : boxMarkdown;
    return pairing;
}

} // namespace tavoni
