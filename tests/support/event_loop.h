#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace tavoni::test {

/// Runs the event loop until `done` holds or `limit` of real time passed; returns whether `done` held.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10));

/// Lets queued calls and zero-time timers run: a few turns of the event loop.
void drainEvents();

/// Runs a task to completion on the event loop and hands back its value (or rethrows its failure).
template<typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace tavoni::test
