#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace tavoni::test {

/// Runs the event loop until `done` holds or `limit` of real time passed; returns whether `done` held.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10));

/// Lets queued calls and zero-time timers run: a few turns of the event loop.
void drainEvents();

/// Runs a task to completion and hands back its value or rethrows its failure. A failing task given straight to
/// the nested event loop would leave that loop running forever, so the failure is caught inside a coroutine first.
template<typename T> T await(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        auto guarded = [](QCoro::Task<void> inner, std::exception_ptr *caught) -> QCoro::Task<void> {
            try {
                co_await std::move(inner);
            } catch (...) {
                *caught = std::current_exception();
            }
        };
        QCoro::waitFor(guarded(std::move(task), &failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        auto guarded = [](QCoro::Task<T> inner, std::exception_ptr *caught) -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(inner);
            } catch (...) {
                *caught = std::current_exception();
                co_return std::nullopt;
            }
        };
        std::optional<T> value = QCoro::waitFor(guarded(std::move(task), &failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*value);
    }
}

} // namespace tavoni::test
