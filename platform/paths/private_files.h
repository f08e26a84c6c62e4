#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace tavoni::paths {

// Whatever the app creates stays readable by its user only: folders 0700, files 0600. Folders that already exist
// (the Documents folder above all) keep the permissions their owner gave them.

/// Makes `path` and any missing folders above it, each new one 0700. True when the folder exists afterwards;
/// false with the reason in `error` when something else (a regular file, say) stands where a folder should be.
bool ensureDir(const QString &path, QString *error = nullptr);

/// Creates a new file 0600 and opens it for writing; an existing file is never reused or truncated.
/// The folder must exist. Null on failure, with the reason in `error`.
std::unique_ptr<QFile> createPrivateFile(const QString &path, QString *error = nullptr);

/// Replaces the file at `path` with `bytes` so a crash leaves either the old or the new content, never a mix:
/// a temporary file beside it, created 0600, is written, flushed to disk and renamed over it (a link at `path` is
/// replaced, not followed). The folder must exist.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace tavoni::paths
