#pragma once

#include <QString>

#include <exception>

namespace tavoni {

/// The Korean message for a failed start, resume or input query of the recorder: the recorder's error codes
/// become the texts that say what the user can do; a code without its own text shows the recorder's own message,
/// and anything that is not an error answer of the recorder the general start failure.
QString desktopRecordingError(const std::exception_ptr &error);

} // namespace tavoni
