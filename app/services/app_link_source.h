#pragma once

#include <QObject>
#include <QStringList>

namespace tavoni {

/// The one place where links of the app's scheme arrive: the link the app was started with first, then every
/// link a later start hands over. Links wait here until someone takes them, so one that arrives before its reader
/// exists (the start link always does) is not lost.
class AppLinkSource : public QObject
{
    Q_OBJECT
public:
    explicit AppLinkSource(QObject *parent = nullptr);

    /// Queues a link and announces it.
    void deliver(const QString &link);

    bool hasPendingLinks() const { return !m_pending.isEmpty(); }

    /// The links not taken yet, oldest first; the queue is empty afterwards.
    QStringList takePendingLinks();

Q_SIGNALS:
    /// A link was queued: call takePendingLinks().
    void linksPending();

private:
    QStringList m_pending;
};

/// For log lines: the link without what may be secret in it (query, fragment, user info, path).
QString describeLinkForLog(const QString &link);

} // namespace tavoni
