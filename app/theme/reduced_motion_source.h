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

} // namespace tavoni
