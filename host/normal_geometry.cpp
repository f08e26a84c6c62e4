/*
 * Holds a new normal rectangle back as a candidate, which a state change can still discard, until
 * settle() moves it to m_normal; without that call a new size is never remembered.
 */
#include "host/normal_geometry.h"

namespace tavoni::host {

namespace {

constexpr Qt::WindowStates kNotNormal = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

} // namespace

void NormalGeometry::reset(const Rect &normal, bool maximised)
{
    m_normal = normal;
    m_candidate.reset();
    m_maximised = maximised;
}

void NormalGeometry::onGeometryChanged(const Rect &geometry, Qt::WindowStates states)
{
    if (!(states & kNotNormal))
        m_candidate = geometry;
}

void NormalGeometry::onStatesChanged(Qt::WindowStates states)
{
    if (states & kNotNormal)
        m_candidate.reset();
    // Minimising without the maximised flag leaves m_maximised as it was, so a window minimised
    // from maximised still counts as maximised.
    if (states.testFlag(Qt::WindowMaximized))
        m_maximised = true;
    else if (!states.testFlag(Qt::WindowMinimized))
        m_maximised = false;
}

void NormalGeometry::settle(Qt::WindowStates states)
{
    if (m_candidate && !(states & kNotNormal))
        m_normal = *m_candidate;
    m_candidate.reset();
}

} // namespace tavoni::host
