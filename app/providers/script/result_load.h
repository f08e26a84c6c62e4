#pragma once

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
class ResultLoadState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// Settled with a value other than none.
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)

public:
    using QObject::QObject;

    bool loading() const { return !m_settled; }
    bool failed() const { return m_failure != nullptr; }
    virtual bool hasValue() const = 0;
    std::exception_ptr failure() const { return m_failure; }

Q_SIGNALS:
    void changed();

protected:
    void settle(std::exception_ptr failure)
    {
        m_settled = true;
        m_failure = std::move(failure);
        Q_EMIT changed();
    }

private:
    bool m_settled = false;
    std::exception_ptr m_failure;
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
