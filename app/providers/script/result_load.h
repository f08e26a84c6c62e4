#pragma once

#include "app/providers/load_state.h"
#include "platform/async/spawn.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

namespace tavoni {

/// The asynchronous state of one loaded result of a lecture: loading until its load settles, then a value (which may
/// be none) or a failure. QML reads the state; the value is read in C++ through `ResultLoad<T>`.
class ResultLoadState : public LoadState
{
    Q_OBJECT
    /// Settled with a value other than none.
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)

public:
    using LoadState::LoadState;

    virtual bool hasValue() const = 0;
};

/// A result of type `T`: loading until `start`'s load settles, then what it gave or its failure.
template<class T> class ResultLoad : public ResultLoadState
{
public:
    using ResultLoadState::ResultLoadState;

    /// Called once.
    void start(QCoro::Task<std::optional<T>> loading)
    {
        async::spawn(keep(this, std::move(loading)), QStringLiteral("[ResultLoad] "));
    }

    bool hasValue() const override { return m_value.has_value(); }
    /// None while loading, after a failure, or when the lecture has no such result.
    const std::optional<T> &value() const { return m_value; }

private:
    static QCoro::Task<> keep(QPointer<ResultLoad> self, QCoro::Task<std::optional<T>> loading)
    {
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value = co_await std::move(loading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        self->m_value = std::move(value);
        self->settle(failure);
    }

    std::optional<T> m_value;
};

} // namespace tavoni
