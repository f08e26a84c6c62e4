#pragma once

#include <QString>

#include <stdexcept>

namespace tavoni {

/// A failure whose message is a sentence for people (often Korean): `message()` keeps it as text, `what()` as
/// UTF-8 for logs and tests.
class MessageError : public std::runtime_error
{
public:
    explicit MessageError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tavoni
