#pragma once

#include <QObject>

#include <exception>

namespace tavoni {

/// The asynchronous state of one load, as QML reads it: loading until it settles, then done or failed. The loads of
/// lecture results and of book data hold their values on top of it.
class LoadState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)

public:
    using QObject::QObject;

    bool loading() const { return !m_settled; }
    bool failed() const { return m_failure != nullptr; }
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

} // namespace tavoni
