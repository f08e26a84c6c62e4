#pragma once

#include "app/views/detail/entry/lecture_detail_logic.h"
#include "platform/state/subscription.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace router {
class RoutePage;
}
namespace state {
class Container;
}
class DetailEntryNotifier;

/// What "/detail/<id>" shows (`DetailRouteState`): a waiting or failure page, the not-found page, the lecture screen
/// or the book screen. Opening a lecture that is not in the trash is recorded once per page, after it was drawn, and
/// only while the page still shows that lecture.
class DetailRouteController : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(QString lectureId READ lectureId NOTIFY routeChanged)
    /// A `DetailPage`, read as int (Qt 6.4's compiled bindings fail on a property typed with the enum itself).
    Q_PROPERTY(int page READ pageValue NOTIFY pageChanged)
    /// The route's chat (present even when empty) and page, for the book screen.
    Q_PROPERTY(QVariant chat READ chat NOTIFY routeChanged)
    Q_PROPERTY(QVariant bookPage READ bookPage NOTIFY routeChanged)

public:
    explicit DetailRouteController(QQuickItem *parent = nullptr);

    router::RoutePage *route() const { return m_route; }
    void setRoute(router::RoutePage *route);
    QString lectureId() const { return m_lectureId; }
    DetailPage page() const { return m_page; }
    int pageValue() const { return int(m_page); }
    QVariant chat() const;
    QVariant bookPage() const;

    /// The failure page's retry: asks the server again.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void routeChanged();
    void pageChanged();

protected:
    void componentComplete() override;

private:
    void start();
    void update();
    void recordOpen();
    void setPage(DetailPage page);

    QPointer<router::RoutePage> m_route;
    QString m_lectureId;
    std::optional<QString> m_chat;
    std::optional<int> m_bookPage;
    QPointer<state::Container> m_run;
    state::Listener<DetailEntryNotifier> m_entry;
    DetailRouteState m_state;
    DetailPage m_page = DetailPage::pending;
};

} // namespace tavoni
