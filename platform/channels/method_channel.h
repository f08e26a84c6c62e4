#pragma once

#include "platform/channels/messenger.h"
#include "platform/channels/method_codec.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavoni::channels {

/// The answer slot of one method call, handed to the handler. Answer once, now or later, from any thread; copies
/// share the slot. A second answer is ignored (and logged); if every copy goes without an answer, the caller gets
/// the error "no_answer".
class MethodResult
{
public:
    void success(const EncodableValue &result = {}) const;
    void error(const QString &code, const std::optional<QString> &message = std::nullopt,
        const EncodableValue &details = {}) const;
    void notImplemented() const;

private:
    friend class MethodChannel;
    MethodResult(BinaryReply reply, QString label)
        : m_reply(std::move(reply))
        , m_label(std::move(label))
    {
    }

    void answer(const QByteArray &envelope) const;

    BinaryReply m_reply;
    QString m_label; // channel and method, for log lines
};

/// A named channel on one end of the messenger: serves method calls from the other end and calls methods there.
/// A cheap value; the handler stays registered after the object is gone, until it is replaced or cleared.
class MethodChannel
{
public:
    using Handler = std::function<void(const MethodCall &call, MethodResult result)>;

    MethodChannel(Messenger &messenger, QString name)
        : m_messenger(&messenger)
        , m_name(std::move(name))
    {
    }

    const QString &name() const { return m_name; }

    /// Serves calls from the other end; an empty handler stops serving (calls then read "not implemented").
    /// Calls whose bytes cannot be decoded are answered with the error "malformed_message".
    void setMethodCallHandler(Handler handler) const;

    /// Calls `method` on the other end. Never throws: every failure of the channel itself is an error reply.
    /// A push that wants no answer may drop the task; the call still runs to its end.
    QCoro::Task<MethodReply> invoke(QString method, EncodableValue arguments = {}) const;

private:
    Messenger *m_messenger;
    QString m_name;
};

} // namespace tavoni::channels
