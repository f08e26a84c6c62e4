#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
#include <functional>

// Rules of spawn:
// - Work that nobody awaits is started with spawn(work, "[Tag] "), never by dropping a task on the floor.
// - Every failure of the work, of any type, is caught and handed as (tag, message) to the one error sink; nothing
//   escapes a detached coroutine. The default sink writes tag + message to the log.
// - The message is the failure's what(); failures must not carry secrets in it.

namespace tavoni::async {

/// Receives the failures of detached work.
using ErrorSink = std::function<void(const QString &tag, const QString &message)>;

/// Replaces the error sink (start-up installs its handler, tests capture); an empty sink restores the default.
void setErrorSink(ErrorSink sink);

/// Hands one failure to the error sink. A sink that throws is ignored.
void reportError(const QString &tag, const QString &message);

/// The message of a failure: its what(), or a fixed text for failures that are not std::exception.
QString describeFailure(const std::exception_ptr &failure);

namespace detail {

template<typename A> QCoro::Task<void> runDetached(A work, QString tag)
{
    try {
        co_await std::move(work);
    } catch (...) {
        reportError(tag, describeFailure(std::current_exception()));
    }
}

} // namespace detail

/// Runs `work` (a task or a Future) to its end without anyone awaiting it; its failure goes to the error sink.
template<typename A> void spawn(A work, const QString &tag)
{
    detail::runDetached(std::move(work), tag);
}

} // namespace tavoni::async
