#pragma once

#include "platform/async/timers.h"

#include <QList>
#include <QObject>

#include <exception>
#include <functional>

namespace tavoni {

/// One local table the lecture list follows. Called once when the merge starts: it reports each change through
/// `changed` and each failure through `failed`, for as long as `context` lives.
using ChangeSource = std::function<void(
    QObject *context, std::function<void()> changed, std::function<void(std::exception_ptr)> failed)>;

/// Folds the changes of several local tables into one signal: a burst of changes gives one signal 80 ms after its
/// last change (an upload writes its progress many times a second), while a failure goes out at once. A source that
/// cannot start is reported as a failure and the others keep running. Stops, timer included, when destroyed.
class MergedChangeSignals final : public QObject
{
public:
    static constexpr async::Micros kQuiet = std::chrono::milliseconds(80);

    MergedChangeSignals(QList<ChangeSource> sources, async::Timers &timers, std::function<void()> onChange,
        std::function<void(std::exception_ptr)> onError, QObject *parent = nullptr);
    ~MergedChangeSignals() override;

private:
    void changed();

    async::Timers &m_timers;
    std::function<void()> m_onChange;
    std::function<void(std::exception_ptr)> m_onError;
    async::Timers::Id m_pending = 0;
};

} // namespace tavoni
