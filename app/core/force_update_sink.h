#pragma once

#include <QString>

#include <optional>

namespace tavoni {

/// Where the backend client reports that the backend refuses this app version. The app shell's forced-update
/// gate is the one in the running app; tests hand recording fakes.
class ForceUpdateSink
{
public:
    virtual ~ForceUpdateSink() = default;
    /// The backend asked for an update; `storeUrl` is the link it sent, kept but never opened.
    virtual void activate(std::optional<QString> storeUrl) = 0;
};

} // namespace tavoni
