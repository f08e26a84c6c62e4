#pragma once

#include <QString>

namespace tavoni::paths {

/// The folder the app keeps its files in: TAVONI_DATA_DIR when set (tests, portable use), otherwise the user's
/// Documents folder. Only the path: callers create it with ensureDir when they write.
QString dataRoot();

/// The folder for files the app can fetch again: "cache" inside TAVONI_DATA_DIR when set, otherwise the system's
/// cache folder for the app. Only the path, as for dataRoot.
QString cacheRoot();
/// The system's temporary folder.
QString tempRoot();

/// A folder of the given single-segment name inside the temporary folder, created 0700 when missing. An existing
/// one is used only when it is ours: a folder (not a link) owned by this user with mode 0700. Empty on failure (a
/// name with a separator or "..", a folder that cannot be made or is not ours), with the reason in `error`.
QString tempSubfolder(const QString &name, QString *error = nullptr);

} // namespace tavoni::paths
