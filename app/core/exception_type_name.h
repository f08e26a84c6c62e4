#pragma once

#include <QString>

#include <exception>

namespace tavoni {

/// The readable type name of a failure ("tavoni::FormatError"): what diagnostics record of a failure whose text
/// may carry data. "unknown" when the type cannot be told.
QString exceptionTypeName(const std::exception_ptr &failure);

} // namespace tavoni
