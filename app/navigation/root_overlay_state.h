#pragma once

#include "app/navigation/auth_state_source.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// True when the first-launch intro shows: it is due, nobody suppressed it for this launch, and the phase is one
/// where a screen of the signed-in or signing-in user is on show (never over the boot screen or a sign-out).
bool introMotionVisible(bool introDue, AuthPhase phase, bool introSuppressed);

/// What the root view's overlays show over the routed screen, each as the one boolean it needs, so other changes
/// of the sign-in state never touch them. The intro's inputs are set by whoever owns the intro.
class RootOverlayState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the start-up")
    /// While signing out, the signing-out overlay covers the screen.
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)
    /// The first-launch intro is due.
    Q_PROPERTY(bool introDue READ introDue WRITE setIntroDue NOTIFY introDueChanged)
    /// The intro was suppressed for this launch.
    Q_PROPERTY(bool introSuppressed READ introSuppressed WRITE setIntroSuppressed NOTIFY introSuppressedChanged)
    /// The intro covers the window.
    Q_PROPERTY(bool introVisible READ introVisible NOTIFY introVisibleChanged)

public:
    explicit RootOverlayState(AuthStateSource &auth, QObject *parent = nullptr);

    bool signingOut() const { return m_phase == AuthPhase::signingOut; }
    bool introDue() const { return m_introDue; }
    void setIntroDue(bool due);
    bool introSuppressed() const { return m_introSuppressed; }
    void setIntroSuppressed(bool suppressed);
    bool introVisible() const { return introMotionVisible(m_introDue, m_phase, m_introSuppressed); }

Q_SIGNALS:
    void signingOutChanged();
    void introDueChanged();
    void introSuppressedChanged();
    void introVisibleChanged();

private:
    /// Applies a change and tells of each derived value that moved.
    template<typename F> void change(F &&apply);

    AuthPhase m_phase;
    bool m_introDue = false;
    bool m_introSuppressed = false;
};

} // namespace tavoni
