#pragma once

#include <QObject>

#include <optional>

namespace tavoni {

/// What the desktop says about animations. Desktops that say nothing answer none, and the app then animates.
class ReducedMotionSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// True when the desktop asks for animations to be switched off, false when it allows them, none when it
    /// says nothing.
    virtual std::optional<bool> animationsDisabled() const = 0;

Q_SIGNALS:
    /// The answer may have changed.
    void changed();
};

/// A desktop that says nothing.
class SilentReducedMotion final : public ReducedMotionSource
{
    Q_OBJECT

public:
    using ReducedMotionSource::ReducedMotionSource;
    std::optional<bool> animationsDisabled() const override { return std::nullopt; }
};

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
