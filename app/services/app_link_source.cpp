#include "app/services/app_link_source.h"

#include "platform/log/log.h"

#include <QUrl>

namespace tavoni {

namespace {

// Nobody reads links before sign-in subscribes; the bound only stops a flood of starts from growing memory.
constexpr qsizetype kMaxPendingLinks = 16;

} // namespace

AppLinkSource::AppLinkSource(QObject *parent)
    : QObject(parent)
{
}

void AppLinkSource::deliver(const QString &link)
{
    if (m_pending.size() >= kMaxPendingLinks) {
        m_pending.removeFirst();
        log::write(QStringLiteral("[AppLinks] 읽지 않은 링크가 너무 많아 가장 오래된 링크를 버렸습니다"));
    }
    m_pending.append(link);
    log::write(QStringLiteral("[AppLinks] 링크 수신: ") + describeLinkForLog(link));
    Q_EMIT linksPending();
}

QStringList AppLinkSource::takePendingLinks()
{
    return std::exchange(m_pending, {});
}

QString describeLinkForLog(const QString &link)
{
    const QUrl url(link);
    return url.scheme() + QStringLiteral("://") + url.host();
}

} // namespace tavoni
