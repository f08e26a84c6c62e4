/*
 * Answers the app's question for its first link and pushes later ones to it as calls of their own.
 * Each push is a spawned coroutine, so the loop does not wait for the app's reply, and a failed
 * push is logged, not repeated.
 */
#include "host/links_plugin.h"

#include "host/app_link.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni::host {

namespace {

// Taken by value because the coroutine can outlive the call: `argument` belongs to the caller's
// list, which may be gone when the reply comes.
QCoro::Task<void> pushLink(channels::MethodChannel channel, QString link)
{
    const channels::MethodReply reply = co_await channel.invoke(QStringLiteral("onLink"), link);
    // The link itself may carry a sign-in code: it is never logged.
    if (!reply.isSuccess())
        tavoni::log::write(QStringLiteral("[AppLinks] 앱이 링크를 받지 못했습니다: ")
            + (reply.isError() ? reply.error().code : QStringLiteral("not implemented")));
}

} // namespace

LinksPlugin::LinksPlugin(channels::Messenger &hostEnd, std::optional<QString> initialLink)
    : m_channel(hostEnd, QString::fromLatin1(kAppLinksChannel))
    , m_initialLink(std::move(initialLink))
{
    m_channel.setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
        if (call.method == QLatin1String("getInitialLink"))
            result.success(m_initialLink ? channels::EncodableValue(*m_initialLink) : channels::EncodableValue());
        else
            result.notImplemented();
    });
}

LinksPlugin::~LinksPlugin()
{
    // The handler captures `this`, so it is removed before the members it reads go.
    m_channel.setMethodCallHandler({});
}

void LinksPlugin::forwardLinks(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (isAppLink(argument))
            async::spawn(pushLink(m_channel, argument), QStringLiteral("[AppLinks] "));
    }
}

} // namespace tavoni::host
