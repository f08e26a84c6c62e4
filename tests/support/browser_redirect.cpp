/*
 * Sends one real GET and spins the event loop until the answer is in, then hands back its Location
 * header as a URL.
 */
#include "tests/support/browser_redirect.h"

#include "tests/support/event_loop.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace tavoni::test {

QUrl redirectTarget(const QUrl &url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Under Qt's default policy the manager could follow the redirect itself, and the Location
    // header would be gone.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    spinUntil([&reply] { return reply->isFinished(); });
    return QUrl(QString::fromUtf8(reply->rawHeader("Location")));
}

} // namespace tavoni::test
