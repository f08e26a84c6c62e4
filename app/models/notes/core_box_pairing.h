#pragma once

#include "app/models/notes/core_box.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// One piece of a box split at its numbered items.
struct CoreBoxChunk
{
    /// The item's first line, renumbered when the box is paired; empty for a lead-in and for an unsplit box.
    QString itemLine;
    /// The item's further lines, trimmed; for a lead-in, the lead-in text.
    QString body;
    /// The item's place among the numbered items when the box is paired.
    std::optional<int> itemIndex;

    friend bool operator==(const CoreBoxChunk &, const CoreBoxChunk &) = default;
};

struct CoreBoxPairing
{
    /// The box text, its item lines renumbered when paired.
    QString boxMarkdown;
    /// The box has exactly as many numbered items as its section has subsections.
    bool paired = false;
    QList<CoreBoxChunk> chunks;

    friend bool operator==(const CoreBoxPairing &, const CoreBoxPairing &) = default;
};

/// For each major section (its start in seconds, or none when it has no time) the index of its box, or none. A box
/// belongs to the major it is closest to, less than a second away; each box and each major is paired at most once,
/// ties going to the lower major index, then the lower box index.
QList<std::optional<int>> pairBoxesWithMajors(
    const QList<CoreBox> &boxes, const QList<std::optional<double>> &majorStarts);

/// The box of one major section, or none (also for an index outside the majors).
std::optional<int> boxIndexForMajor(
    const QList<CoreBox> &boxes, const QList<std::optional<double>> &majorStarts, int majorIndex);

/// Splits a box into its bold numbered items. When the count matches `expectedItems` the box is paired, and with a
/// `majorNumber` above 0 its items are renumbered under it ("**2.**" of the third major reads "**3-2.**").
CoreBoxPairing pairCoreBox(const QString &boxMarkdown, int majorNumber, int expectedItems);

} // namespace tavoni
