/*
 * Works out where the guided tour's card stands and how much room it takes, from the request, the
 * on flag and the measured height kept here plus the viewport, shape and player phase asked of the
 * Host. Results are computed on each read, so a change on the Host's side shows only after
 * relayout emits the signal.
 */
#include "app/views/detail/detail_tour_room.h"

#include "app/views/detail/entry/lecture_detail_logic.h"
#include "platform/async/guard.h"

namespace tavoni {

DetailTourRoom::DetailTourRoom(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

void DetailTourRoom::setRequest(std::optional<IntroTourRequest> request)
{
    m_request = std::move(request);
    Q_EMIT changed();
}

void DetailTourRoom::begin(bool sample)
{
    // Needs setRequest to have run before it: without a request the card stays down even for the
    // sample lecture.
    m_on = m_request && sample;
    Q_EMIT changed();
}

QVariant DetailTourRoom::requestValue() const
{
    return m_request ? QVariant::fromValue(*m_request) : QVariant();
}

IntroTourPlacement DetailTourRoom::placement() const
{
    return floats() ? IntroTourPlacement::floating : introTourPlacementFor(m_host.viewport());
}

bool DetailTourRoom::floats() const
{
    const std::optional<DetailShape> shape = m_host.shape();
    return shape && tourCardFloats(*shape, m_on, introTourPlacementFor(m_host.viewport()));
}

void DetailTourRoom::setCardHeight(double height)
{
    // An unchanged height stays silent, so the view's write cannot keep waking the bindings that
    // led to it.
    if (height == m_cardHeight)
        return;
    m_cardHeight = height;
    Q_EMIT changed();
}

double DetailTourRoom::reserve() const
{
    return tourReserveOf(floats(), m_cardHeight, m_host.playerPhase());
}

double DetailTourRoom::cardBottom() const
{
    return floatingTourBottom(m_host.playerPhase());
}

bool DetailTourRoom::wantsSide() const
{
    return m_request && m_on && introTourPlacementFor(m_host.viewport()) == IntroTourPlacement::side;
}

void DetailTourRoom::close()
{
    async::guard(kTag, [&] {
        m_on = false;
        // With the height at 0, a card shown later reserves nothing until it is measured.
        m_cardHeight = 0;
        Q_EMIT changed();
    });
}

} // namespace tavoni
