/*
 * Starts each source once and restarts a single timer at every change, so `onChange` runs only
 * after a pause. Callbacks held by sources check a QPointer and do nothing once the object is
 * gone.
 */
#include "app/providers/change_signals.h"

#include <QPointer>

namespace tavoni {

MergedChangeSignals::MergedChangeSignals(QList<ChangeSource> sources, async::Timers &timers,
    std::function<void()> onChange, std::function<void(std::exception_ptr)> onError, QObject *parent)
    : QObject(parent)
    , m_timers(timers)
    , m_onChange(std::move(onChange))
    , m_onError(std::move(onError))
{
    const QPointer<MergedChangeSignals> self(this);
    const auto changed = [self] {
        if (self)
            self->changed();
    };
    const auto failed = [self](std::exception_ptr error) {
        if (self)
            self->m_onError(error);
    };
    for (const ChangeSource &source : sources) {
        try {
            source(this, changed, failed);
        } catch (...) {
            m_onError(std::current_exception());
        }
    }
}

MergedChangeSignals::~MergedChangeSignals()
{
    if (m_pending)
        m_timers.cancel(m_pending);
}

void MergedChangeSignals::changed()
{
    // Changes at 0, 50 and 100 ms give one call at about 180 ms.
    if (m_pending)
        m_timers.cancel(m_pending);
    const QPointer<MergedChangeSignals> self(this);
    m_pending = m_timers.start(kQuiet, [self] {
        if (!self)
            return;
        // Cleared before `onChange`, so a change reported from inside it does not cancel a timer
        // that has already fired.
        self->m_pending = 0;
        self->m_onChange();
    });
}

} // namespace tavoni
