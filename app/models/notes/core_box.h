#pragma once

#include "app/core/list_parse_ledger.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavoni {

/// A key-point box: a short markdown block tied by its start time to one major section of the detailed notes.
struct CoreBox
{
    /// Seconds from the start of the recording: the start of the box's major section.
    double start = 0;
    QString boxMarkdown;

    /// Reads {"start": number, "box_md": text}; absent or null fields read as 0 and "". Throws FormatError on a
    /// value of another type, so the list reader drops that box.
    static CoreBox fromJson(const QVariant &json);

    friend bool operator==(const CoreBox &, const CoreBox &) = default;
};

/// The readable boxes of a server or cached list, counted under the lecture `scope` when some are dropped.
QList<CoreBox> readCoreBoxes(ListParseLedger &ledger, const QVariantList &items, std::optional<QString> scope);

} // namespace tavoni
