#pragma once

#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_MOC_INCLUDE("platform/router/route_page.h")

namespace tavoni {

namespace router {
class RoutePage;
}
namespace state {
class Container;
}

class ChatNotifier;

/// Remembers the lecture's conversation when its page stops being the top one and, when the page is on top again,
/// switches the lecture back to it, unless the lecture shows it already or the server reported it gone meanwhile.
/// A dialog over the page covers it without taking the top, so it neither remembers nor restores anything; nor
/// does a page whose lecture's thread was still being decided.
class ChatThreadKeeperState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY inputsChanged)
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY inputsChanged)

public:
    explicit ChatThreadKeeperState(QObject *parent = nullptr);

    void attach(state::Container &container);

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);
    /// The conversation remembered now, if any.
    std::optional<QString> remembered() const { return m_remembered; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();

private:
    void currentChanged();

    QPointer<state::Container> m_run;
    state::Listener<ChatNotifier> m_chat;
    QString m_lectureId;
    QPointer<router::RoutePage> m_route;
    QMetaObject::Connection m_routeConnection;
    std::optional<QString> m_remembered;
};

} // namespace tavoni
