#pragma once

#include <QString>

namespace tavoni::paths {

/// The folder the app keeps its files in: TAVONI_DATA_DIR when set (tests, portable use), otherwise the user's
/// Documents folder. Only the path: callers create it with ensureDir when they write.
QString dataRoot();

/// The system's temporary folder.
QString tempRoot();

/// A folder of the given single-segment name inside the temporary folder, created 0700 when missing.
/// Empty on failure (a name with a separator or "..", or the folder cannot be made), with the reason in `error`.
QString tempSubfolder(const QString &name, QString *error = nullptr);

} // namespace tavoni::paths
