#pragma once

#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace tavoni {

/// The lectures playback is streaming right now, and since when: the prefetch keeps away from a file that playback
/// is writing. The sign-out empties it.
class AudioStreamRegistry
{
public:
    using Table = QHash<QString, time::Instant>;

    std::optional<time::Instant> since(const QString &taskId) const;
    void started(const QString &taskId, time::Instant at) { m_since->insert(taskId, at); }
    void finished(const QString &taskId) { m_since->remove(taskId); }
    void clear() { m_since->clear(); }

    /// For work that may end after the registry went (a download's clean-up): `finished` through it does nothing
    /// then.
    std::weak_ptr<Table> handle() const { return m_since; }
    static void finished(const std::weak_ptr<Table> &handle, const QString &taskId);

private:
    std::shared_ptr<Table> m_since = std::make_shared<Table>();
};

/// The run's registry, kept for the container's life.
extern const state::ServiceProvider<AudioStreamRegistry> audioStreamRegistryProvider;

} // namespace tavoni
