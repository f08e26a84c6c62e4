#pragma once

#include "app/theme/reduced_motion_source.h"

#include <QDBusVariant>
#include <QVariant>

namespace tavoni {

/// What the desktop's settings portal says about animations ("enable-animations" of the desktop interface
/// settings), read once on the session bus and followed as it changes. Without a session bus, a portal or that
/// setting, it says nothing.
class PortalReducedMotion final : public ReducedMotionSource
{
    Q_OBJECT

public:
    explicit PortalReducedMotion(QObject *parent = nullptr);

    std::optional<bool> animationsDisabled() const override { return m_disabled; }

    /// The answer a portal value gives: a boolean "enable-animations", possibly wrapped in D-Bus variants; anything
    /// else says nothing.
    static std::optional<bool> disabledFrom(const QVariant &value);

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void apply(std::optional<bool> disabled);

    std::optional<bool> m_disabled;
};

} // namespace tavoni
