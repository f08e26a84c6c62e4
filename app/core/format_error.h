#pragma once

#include <QString>

#include <stdexcept>

namespace tavoni {

/// Data that does not have the shape its reader needs (a reply without its required list, …).
class FormatError : public std::runtime_error
{
public:
    explicit FormatError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tavoni
