#pragma once

#include "app/core/message_error.h"

#include <QString>

#include <stdexcept>

namespace tavoni {

/// A ledger write that contradicts what the job or its asset has become meanwhile; the transaction it was thrown
/// from writes nothing. The message is a Korean sentence.
class UploadLedgerStateError : public MessageError
{
public:
    using MessageError::MessageError;
};

} // namespace tavoni
