#pragma once

#include "app/models/intro_tour.h"
#include "app/providers/audio/player_status.h"
#include "app/views/detail/layout/detail_layout.h"

#include <QObject>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavoni {

/// The room the guided tour takes on the lecture screen: whether its card is up, where it stands (beside or below
/// the content, or floating over the reading side of a wide screen) and the room a floating card leaves the player
/// and the reading lists.
class DetailTourRoom : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lecture screen's controller")
    Q_PROPERTY(bool on READ on NOTIFY changed)
    /// The tour's request from the route; none when the screen was not opened by the tour.
    Q_PROPERTY(QVariant request READ requestValue NOTIFY changed)
    /// An `IntroTourPlacement` for the tour's layout: floating while the card floats.
    Q_PROPERTY(int placement READ placementValue NOTIFY changed)
    Q_PROPERTY(bool floats READ floats NOTIFY changed)
    /// The floating card's measured height, written by the view.
    Q_PROPERTY(double cardHeight READ cardHeight WRITE setCardHeight NOTIFY changed)
    /// The reading lists' bottom room for the floating card.
    Q_PROPERTY(double reserve READ reserve NOTIFY changed)
    /// The floating card's room above the bottom edge, kept clear for the player.
    Q_PROPERTY(double cardBottom READ cardBottom NOTIFY changed)

public:
    /// What the room needs of its screen.
    struct Host
    {
        std::function<QSizeF()> viewport;
        std::function<std::optional<DetailShape>()> shape;
        std::function<PlayerPhase()> playerPhase;
    };

    explicit DetailTourRoom(Host host, QObject *parent = nullptr);

    /// The route's request, read once when the screen is made.
    void setRequest(std::optional<IntroTourRequest> request);
    /// The card comes up when the tour opened the sample lecture.
    void begin(bool sample);

    bool on() const { return m_on; }
    QVariant requestValue() const;
    IntroTourPlacement placement() const;
    int placementValue() const { return int(placement()); }
    bool floats() const;
    double cardHeight() const { return m_cardHeight; }
    void setCardHeight(double height);
    double reserve() const;
    double cardBottom() const;
    /// The card asks for a side of the screen: the layout leaves it room beside the content.
    bool wantsSide() const;
    /// The screen's size, layout or player moved: the room is read again.
    void relayout() { Q_EMIT changed(); }

    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    static inline const QString kTag = QStringLiteral("[Detail] ");

    Host m_host;
    std::optional<IntroTourRequest> m_request;
    bool m_on = false;
    double m_cardHeight = 0;
};

} // namespace tavoni
