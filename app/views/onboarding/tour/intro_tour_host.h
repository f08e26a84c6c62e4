#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("app/views/onboarding/tour/intro_tour_controller.h")

namespace tavoni {

class IntroTourController;

/// Puts the tour's steps into the panel: made by the panel inside the detail screen, it builds the controller over
/// the run serving it and the screen's page while the screen shows the panel, and hands the panel the controller to
/// bind to. A panel its screen stops showing (the card moved between docked and floating, or the tour was closed)
/// drops its controller, which ends the tour's own question; shown again, it starts afresh from the first step. A
/// page laid over the screen hides it without taking the panel away: the tour stays where it was.
class IntroTourHost : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// The route's `IntroTourRequest`; read once when the host is complete.
    Q_PROPERTY(QVariant request READ request WRITE setRequest NOTIFY requestChanged)
    /// Whether the screen shows the panel, whatever lies over the screen.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(tavoni::IntroTourController *tour READ tour NOTIFY tourChanged)

public:
    explicit IntroTourHost(QQuickItem *parent = nullptr);
    ~IntroTourHost() override;

    QVariant request() const { return m_request; }
    void setRequest(const QVariant &request);
    bool active() const { return m_active; }
    void setActive(bool active);
    IntroTourController *tour() const { return m_tour; }

Q_SIGNALS:
    void requestChanged();
    void activeChanged();
    void tourChanged();
    /// "샘플 더 둘러보기": the screen hides the panel and leaves the user on the sample lecture.
    void browseRequested();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    /// Builds or drops the controller as the screen shows or hides the panel.
    void follow();
    void build();
    void drop();

    QVariant m_request;
    bool m_active = true;
    QPointer<IntroTourController> m_tour;
};

} // namespace tavoni
