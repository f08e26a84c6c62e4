#pragma once

#include <QString>

#include <stdexcept>

namespace tavoni {

/// An argument an endpoint operation refuses before anything is sent: which one, why, and the value it was given.
class ApiArgumentError : public std::invalid_argument
{
public:
    ApiArgumentError(QString name, QString message, QString value)
        : std::invalid_argument((name + QStringLiteral(": ") + message).toStdString())
        , m_name(std::move(name))
        , m_message(std::move(message))
        , m_value(std::move(value))
    {
    }

    const QString &name() const { return m_name; }
    const QString &message() const { return m_message; }
    /// The refused value; user text, so never logged.
    const QString &value() const { return m_value; }

private:
    QString m_name;
    QString m_message;
    QString m_value;
};

} // namespace tavoni
