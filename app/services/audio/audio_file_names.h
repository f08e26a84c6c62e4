#pragma once

#include <QString>
#include <QStringList>

namespace tavoni::audiofiles {

// How lecture audio is named on disk. A task id and an extension come from the server, so both are checked before
// they become part of a path: a stored id must never reach another folder, and an odd extension must never widen
// what a name matches.

/// The audio extensions the app keeps and looks for, with their dot, in the order every lookup tries them.
extern const QStringList knownExtensions;

/// The extension a kept copy gets when its source has none or one that cannot name a file.
inline const QString fallbackExtension = QStringLiteral(".m4a");

/// True when `taskId` can be one path segment: not empty, not "." or "..", and free of "/", "\\", NUL and other
/// control characters.
bool isSafeSegment(const QString &taskId);

/// `extension` as a file name ends with it: a "." (put in front when missing) then 1 to 10 ASCII letters or digits,
/// case kept; anything else gives the fallback.
QString fileExtension(const QString &extension);

/// True when the file name at the end of `path` has no extension or one of the known ones, in any case.
bool isPreservableMedia(const QString &path);

/// The known extension `fileName` has after `stem` + ".", compared without case; -1 when it has none of them.
int knownExtensionRank(const QString &fileName, const QString &stem);

} // namespace tavoni::audiofiles
