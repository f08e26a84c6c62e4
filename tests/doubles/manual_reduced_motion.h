#pragma once

#include "app/theme/reduced_motion_source.h"

namespace tavoni {

/// An answer set by hand: the stand-in for the desktop in tests.
class ManualReducedMotion final : public ReducedMotionSource
{
    Q_OBJECT

public:
    using ReducedMotionSource::ReducedMotionSource;
    std::optional<bool> animationsDisabled() const override { return m_disabled; }
    void set(std::optional<bool> disabled)
    {
        m_disabled = disabled;
        Q_EMIT changed();
    }

private:
    std::optional<bool> m_disabled;
};

} // namespace tavoni
