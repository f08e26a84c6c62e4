#pragma once

#include "platform/state/provider.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni::prefs {
class Preferences;
}

namespace tavoni::state {
class Container;
}

namespace tavoni {

/// Whether the first-launch intro is due on this device. It starts false and turns true only once the stored flag
/// was read and was not true; `markSeen` hides it at once and then stores the flag.
class IntroMotionNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its provider")
    Q_PROPERTY(bool due READ due NOTIFY dueChanged)

public:
    /// Reads the flag from `preferences` (not owned); without a store the intro is never due.
    explicit IntroMotionNotifier(prefs::Preferences *preferences, QObject *parent = nullptr);

    bool due() const { return m_due; }

public Q_SLOTS:
    /// The user started or skipped the intro.
    void markSeen();

public:
Q_SIGNALS:
    void dueChanged();

private:
    void setDue(bool due);

    prefs::Preferences *m_preferences;
    bool m_due = false;
};

/// Kept for the run; the composition gives it the preference store.
extern const state::Provider<IntroMotionNotifier> introMotionProvider;

/// The intro covers the window now: it is due and nothing suppressed it for this launch. Reads without listening.
bool introMotionOnScreen(state::Container &container);

} // namespace tavoni
