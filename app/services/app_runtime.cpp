/*
 * Owns the link queue and, given a messenger, the client that fills it; the client asks for the
 * start link during construction.
 */
#include "app/services/app_runtime.h"
#include "platform/state/ref.h"

#include "app/services/app_link_source.h"
#include "app/services/app_links_client.h"

namespace tavoni {

AppRuntime::AppRuntime(QStringList arguments, channels::Messenger *messenger, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_messenger(messenger)
    , m_links(new AppLinkSource(this))
{
    if (m_messenger) {
        m_linksClient = new AppLinksClient(*m_messenger, *m_links, this);
        m_linksClient->start();
    }
}

AppRuntime::~AppRuntime() = default;

// Built without a messenger, this default runtime has a link queue but no client feeding it.
const state::ServiceProvider<AppRuntime> appRuntimeProvider { QStringLiteral("appRuntime"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<AppRuntime>(std::make_unique<AppRuntime>(QStringList(), nullptr)); } };

} // namespace tavoni
