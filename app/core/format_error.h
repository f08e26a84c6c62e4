#pragma once

#include "app/core/message_error.h"

#include <QString>

#include <stdexcept>

namespace tavoni {

/// Data that does not have the shape its reader needs (a reply without its required list, …).
class FormatError : public MessageError
{
public:
    using MessageError::MessageError;
};

} // namespace tavoni
