/*
 * Forwards links from the host's channel to the link source, start link first. Links that come in
 * before the start link's answer wait in a list, so start() has to be called for any link to get
 * through.
 */
#include "app/services/app_links_client.h"

#include "app/services/app_link_source.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

AppLinksClient::AppLinksClient(channels::Messenger &appEnd, AppLinkSource &source, QObject *parent)
    : QObject(parent)
    , m_channel(appEnd, QStringLiteral("com.tavoni.app/app_links"))
    , m_source(&source)
{
    // The handler holds a QPointer, so a call that arrives after this object is gone touches no
    // dead member.
    m_channel.setMethodCallHandler(
        [self = QPointer(this)](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method != QLatin1String("onLink")) {
                result.notImplemented();
                return;
            }
            const std::optional<QString> link = call.arguments.toString();
            if (!link) {
                result.error(QStringLiteral("invalid_argument"), QStringLiteral("onLink expects the link as text"));
                return;
            }
            if (self)
                self->receive(*link);
            result.success();
        });
}

AppLinksClient::~AppLinksClient()
{
    m_channel.setMethodCallHandler({});
}

void AppLinksClient::start()
{
    async::spawn(fetchInitialLink(), QStringLiteral("[AppLinks] "));
}

QCoro::Task<void> AppLinksClient::fetchInitialLink()
{
    // The object may be destroyed while the reply is awaited, so members are used only after this
    // pointer is checked.
    QPointer self(this);
    const channels::MethodReply reply = co_await m_channel.invoke(QStringLiteral("getInitialLink"));
    if (!self)
        co_return;
    if (!reply.isSuccess())
        log::write(QStringLiteral("[AppLinks] 시작 링크를 묻지 못했습니다: ")
            + (reply.isError() ? reply.error().code : QStringLiteral("not implemented")));
    else if (const std::optional<QString> link = reply.value().toString(); link && m_source)
        m_source->deliver(*link);

    // Set even when the question failed, or later links would wait forever. It must precede the
    // loop, since receive() would otherwise queue them again.
    m_initialLinkSettled = true;
    for (const QString &link : std::exchange(m_heldBack, {}))
        receive(link);
}

void AppLinksClient::receive(const QString &link)
{
    if (!m_initialLinkSettled) {
        m_heldBack.append(link);
        return;
    }
    if (m_source)
        m_source->deliver(link);
}

} // namespace tavoni
