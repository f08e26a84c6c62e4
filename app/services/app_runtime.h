#pragma once

#include <QObject>
#include <QStringList>

#include "platform/state/service.h"

namespace tavoni {

namespace channels {
class Messenger;
}

class AppLinkSource;
class AppLinksClient;

/// What the host gave the app at its entry point, kept for the subsystems that start later: the command line,
/// the app's end of the messenger and the one source of incoming links.
class AppRuntime : public QObject
{
    Q_OBJECT
public:
    /// `messenger` may be null (a host without channels, as in tests of the QML root): then no links arrive.
    AppRuntime(QStringList arguments, channels::Messenger *messenger, QObject *parent = nullptr);
    ~AppRuntime() override;

    /// The host's command line after the program name, unchanged.
    const QStringList &arguments() const { return m_arguments; }
    channels::Messenger *messenger() const { return m_messenger; }
    AppLinkSource &links() const { return *m_links; }

private:
    QStringList m_arguments;
    channels::Messenger *m_messenger;
    AppLinkSource *m_links;
    AppLinksClient *m_linksClient = nullptr;
};

/// The run's runtime: the composition root lends the one made from the host's context; without it, an empty
/// command line and no messenger.
extern const state::ServiceProvider<AppRuntime> appRuntimeProvider;

} // namespace tavoni
