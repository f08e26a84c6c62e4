#pragma once

#include "platform/channels/method_channel.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni::host {

/// The channel over which links of the app's scheme reach the app.
inline constexpr const char *kAppLinksChannel = "com.tavoni.app/app_links";

/// Serves "getInitialLink" (the link this instance was started with, or null) and pushes "onLink" to the app
/// for every link a second start forwards.
class LinksPlugin
{
public:
    LinksPlugin(channels::Messenger &hostEnd, std::optional<QString> initialLink);
    ~LinksPlugin();

    LinksPlugin(const LinksPlugin &) = delete;
    LinksPlugin &operator=(const LinksPlugin &) = delete;

    /// Hands the app each argument of a second start that is a link of the app's scheme, in order. Everything
    /// else is ignored: what another process sends is data, never a command.
    void forwardLinks(const QStringList &arguments);

private:
    channels::MethodChannel m_channel;
    std::optional<QString> m_initialLink;
};

} // namespace tavoni::host
