#pragma once

#include <exception>

namespace tavoni {

/// True exactly for the backend's refusal of a new quiz set because the lecture's questions are used up: an HTTP
/// request failure with a response of status 409 whose body is an object with "error" = "QUIZ_CAP_REACHED". The
/// screens then show the cap notice instead of an error.
bool isQuizCapReached(const std::exception_ptr &failure);
bool isQuizCapReached(const std::exception &failure);

} // namespace tavoni
