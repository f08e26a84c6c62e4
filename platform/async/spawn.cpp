#include "platform/async/spawn.h"

#include "platform/log/log.h"

namespace tavoni::async {

namespace {

void logFailure(const QString &tag, const QString &message)
{
    log::write(tag + message);
}

ErrorSink sink = logFailure;

} // namespace

void setErrorSink(ErrorSink s)
{
    sink = s ? std::move(s) : ErrorSink(logFailure);
}

void reportError(const QString &tag, const QString &message)
{
    try {
        sink(tag, message);
    } catch (...) {
        // The sink is the last stop for failures; one of its own has nowhere left to go.
    }
}

QString describeFailure(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

} // namespace tavoni::async
