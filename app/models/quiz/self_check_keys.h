#pragma once

#include <QString>
#include <QStringList>

namespace tavoni {

/// The keys of a lecture's self-check questions, one per text in the same order: the first 12 hex digits of the
/// SHA-1 of the text trimmed and with every run of white space made one blank; a key met again in the same list
/// gets "-2", "-3", … in list order. Other clients derive the same keys, so attempts follow a question across
/// devices and reloads of the notes.
QStringList selfCheckKeys(const QStringList &questions);

/// `text` trimmed and with every run of white space made one blank, white space as the other clients' pattern
/// class counts it (no-break and ideographic spaces and U+FEFF among it).
QString normalizedSelfCheckText(const QString &text);

} // namespace tavoni
