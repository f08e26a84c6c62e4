#pragma once

#include "platform/time/instant.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace tavoni::async {

using time::Micros;

/// One-shot timers behind a seam, so that tests move time by hand instead of sleeping.
/// Used on the UI thread only.
class Timers
{
public:
    using Id = quint64;

    Timers() = default;
    Timers(const Timers &) = delete;
    Timers &operator=(const Timers &) = delete;
    virtual ~Timers() = default;
    /// Calls `callback` once, on the event loop, after `delay`; a delay of zero or less fires on a later turn.
    /// Never fires early. The returned id is never 0.
    virtual Id start(Micros delay, std::function<void()> callback) = 0;
    /// Forgets a pending timer; an id that already fired or was cancelled is ignored.
    virtual void cancel(Id id) = 0;

    /// Expires when this source goes, so that a cancel meant for it is never sent after it is gone.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

/// The real timers, on QTimer.
class QtTimers final : public Timers
{
public:
    QtTimers();
    ~QtTimers() override;
    Id start(Micros delay, std::function<void()> callback) override;
    void cancel(Id id) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// The process-wide timer source. A timer runs on the source installed when it starts (the real timers unless a
/// test installed others), and its cancel goes to that same source even after another was installed; once that
/// source is gone the cancel does nothing. Ids are unique across sources.
Timers &timers();

/// Installs `t` (not owned) as the source of the timers started from now on; nullptr restores the real timers.
void setTimers(Timers *t);

} // namespace tavoni::async
