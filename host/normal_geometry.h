#pragma once

#include "host/placement.h"

#include <Qt>

#include <optional>

namespace tavoni::host {

/// Remembers the window's normal rectangle and whether it is maximised, so the placement can be saved while
/// the window is maximised or minimised: Qt keeps no normal geometry for a QWindow.
///
/// A geometry seen in the normal state is only a candidate until settle(): window managers may send the
/// maximised size just before the maximised state, and that size must not become the normal rectangle.
class NormalGeometry
{
public:
    /// Starts from the placement the window was given.
    void reset(const Rect &normal, bool maximised);

    /// Every geometry change of the window; one in the normal state becomes the candidate.
    void onGeometryChanged(const Rect &geometry, Qt::WindowStates states);

    /// Every state change. Leaving the normal state drops the candidate.
    void onStatesChanged(Qt::WindowStates states);

    /// Once the events of a change have arrived: a candidate still in the normal state is the normal rectangle.
    void settle(Qt::WindowStates states);

    Rect normal() const { return m_normal; }

    /// Maximised now, or minimised from a maximised window (it comes back maximised).
    bool maximised() const { return m_maximised; }

private:
    Rect m_normal;
    std::optional<Rect> m_candidate;
    bool m_maximised = false;
};

} // namespace tavoni::host
