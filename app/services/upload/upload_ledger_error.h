#pragma once

#include <QString>

#include <stdexcept>

namespace tavoni {

/// A ledger write that contradicts what the job or its asset has become meanwhile; the transaction it was thrown
/// from writes nothing. The message is a Korean sentence.
class UploadLedgerStateError : public std::runtime_error
{
public:
    explicit UploadLedgerStateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tavoni
