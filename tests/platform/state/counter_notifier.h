#pragma once

#include "platform/state/ref.h"

#include <QObject>

namespace tavoni::state::test {

/// The smallest notifier: an int state with its change signal, holding its Ref as real notifiers do.
class CounterNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)

public:
    CounterNotifier(Ref ref, int start)
        : m_ref(std::move(ref))
        , m_state(start)
    {
    }

    int state() const { return m_state; }
    Ref &ref() { return m_ref; }

    Q_INVOKABLE void increment()
    {
        ++m_state;
        Q_EMIT stateChanged();
    }

    /// Starts over from a fresh instance, touching itself after its own disposal.
    Q_INVOKABLE void startOver()
    {
        m_ref.invalidateSelf();
        m_state = -1;
        Q_EMIT stateChanged();
    }

Q_SIGNALS:
    void stateChanged();

private:
    Ref m_ref;
    int m_state;
};

} // namespace tavoni::state::test
