#pragma once

#include "app/services/export/pdf/pdf_element.h"

#include <QStringList>

#include <optional>

namespace tavoni::pdf {

/// The table a run of pipe lines makes: alignment and empty rows dropped, "\|" kept as a literal pipe, the first row
/// the header, every row padded to the widest; none when no row is left.
std::optional<PdfElement> tableOf(const QStringList &lines);

/// The table's header with its body rows from `first`, `count` of them.
PdfElement tablePiece(const PdfElement &table, qsizetype first, qsizetype count);

} // namespace tavoni::pdf
