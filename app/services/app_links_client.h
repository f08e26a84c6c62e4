#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace tavoni {

class AppLinkSource;

/// The app's end of the links channel: asks the host once for the start link and receives every later link,
/// handing them all to `source` with the start link first.
class AppLinksClient : public QObject
{
    Q_OBJECT
public:
    AppLinksClient(channels::Messenger &appEnd, AppLinkSource &source, QObject *parent = nullptr);
    ~AppLinksClient() override;

    /// Asks the host for the start link; later links are held back until its answer is in.
    void start();

private:
    QCoro::Task<void> fetchInitialLink();
    void receive(const QString &link);

    channels::MethodChannel m_channel;
    QPointer<AppLinkSource> m_source;
    bool m_initialLinkSettled = false;
    QStringList m_heldBack;
};

} // namespace tavoni
