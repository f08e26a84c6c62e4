#pragma once

#include <QSet>
#include <QString>

namespace tavoni {

/// True when `path` is one of `protectedPaths`, lies below one of them, or is the pending or capture sidecar of one
/// (".pending.json", ".capture.json"): a recording that is still written or waited for keeps its files and their
/// sidecars through any sweep. Both sides are compared cleaned, links not resolved.
bool isProtectedPath(const QString &path, const QSet<QString> &protectedPaths);

} // namespace tavoni
