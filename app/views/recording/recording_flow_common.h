#pragma once

#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <QString>

#include <exception>

namespace tavoni::recording_flow {

inline const QString kTag = QStringLiteral("[녹음] ");
/// Shorter recordings are thrown away on "녹음 완료" instead of saved.
constexpr int kMinSavedSeconds = 30;

inline void logFailure(const QString &what, const std::exception_ptr &failure)
{
    log::write(kTag + what + async::describeFailure(failure));
}

} // namespace tavoni::recording_flow
