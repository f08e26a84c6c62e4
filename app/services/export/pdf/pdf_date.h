#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tavoni::pdf {

/// The creation date as the writer is told it: ISO 8601 in UTC.
QString writerCreationDate(const QDateTime &utc);

/// Puts the creation date into the document in the PDF "D:" form with "+00'00'" for UTC. The writer drops the
/// "D:" of an explicit date and the closing apostrophe; the entry is rewritten in place at the same length (its
/// indentation makes the room), so every cross-reference offset still holds. Bytes without that entry stay as
/// they are.
void rewriteCreationDate(QByteArray &pdf, const QDateTime &utc);

} // namespace tavoni::pdf
