#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

namespace tavoni::audiofiles {

/// The name prefix of the temporary folder a copy is written in, beside its target.
inline const QString preserveFolderPrefix = QStringLiteral(".preserve-");

/// Copies `source` over `target` so that a reader never sees a partial file under the target's name: the copy is
/// written (0600) into a fresh ".preserve-" folder (0700) beside the target, its length checked against the
/// source, flushed to disk with its folder, renamed over the target and the target's folder flushed too. The
/// temporary folder is gone afterwards, whether the copy succeeded or not. Throws AudioStorageError; on failure the
/// target is as it was. The target's folder must exist.
void copyIntoPlace(const QString &source, const QString &target);

/// copyIntoPlace on a worker of the global thread pool, so that a long recording never holds the calling thread;
/// the answer (or the AudioStorageError) comes back on the caller's thread only once the copy is on the disk under
/// the target's name. Tests: `beforeCopy`, when set, runs first on the worker.
QCoro::Task<void> copyIntoPlaceOnWorker(QString source, QString target, std::function<void()> beforeCopy = {});

} // namespace tavoni::audiofiles
