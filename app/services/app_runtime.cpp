#include "app/services/app_runtime.h"

#include "app/services/app_link_source.h"
#include "app/services/app_links_client.h"

#include <QPointer>

namespace tavoni {

namespace {

QPointer<AppRuntime> current;

} // namespace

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
    current = this;
}

AppRuntime::~AppRuntime() = default;

AppRuntime *AppRuntime::instance()
{
    return current;
}

} // namespace tavoni
