#pragma once

#include <QLockFile>
#include <QString>

#include <optional>

namespace tavoni::host {

/// The per-user folder of the single-instance lock and socket ("tavoni" in the runtime folder), created 0700.
/// Nothing when it cannot be made safe: it must be a real folder of this user, not a link.
std::optional<QString> instanceFolder();

/// Makes sure `path` is a private folder of this user: creates it 0700, or tightens it when it exists with
/// wider permissions (the folder is ours by name). Refuses a link, a non-folder or another user's folder.
bool ensurePrivateFolder(const QString &path);

/// The lock that makes the first `mirelo` of a user the only one. A lock file left by a dead process is
/// recognised and replaced, so a crash never blocks the next start.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &folder);

    enum class Outcome {
        /// This process holds the lock: it is the running instance.
        Primary,
        /// A live process holds it: hand the arguments over and end.
        Secondary,
        /// The lock file cannot be created at all.
        Failed,
    };
    Outcome acquire();

    /// Where the running instance listens; only its holder may replace a socket file there.
    QString socketPath() const { return m_socketPath; }

    void release();

private:
    QLockFile m_lock;
    QString m_socketPath;
};

} // namespace tavoni::host
