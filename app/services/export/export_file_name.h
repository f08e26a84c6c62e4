#pragma once

#include <QByteArray>
#include <QString>

namespace tavoni {

// The names exported files are offered under: safe on every desktop file system, 255 bytes at most with their
// extension.

/// "Tavoni_<label>_<title>" (the title "강의" when nothing of it is left), within 251 bytes; without extension.
QString exportFileName(const QString &itemLabel, const QString &lectureTitle);
/// What the save dialog proposes for `name`: sanitised, without a trailing run of points or blanks, never a reserved
/// device name, with "." and `extension` within 255 bytes.
QString exportSaveName(const QString &name, const QString &extension);

/// Characters no file system takes, and control characters, become "_"; runs of white space become one "_"; "_" at
/// either end go.
QString sanitizeFileNamePart(const QString &text);
/// The longest prefix of whole code points whose UTF-8 form fits `budget` bytes.
QString cutToUtf8Bytes(const QString &text, qsizetype budget);

/// A Markdown export as its file holds it: UTF-8 without a byte-order mark.
inline QByteArray markdownFileBytes(const QString &markdown)
{
    return markdown.toUtf8();
}

} // namespace tavoni
