#include "app/startup/error_hooks.h"

#include "app/services/telemetry/crash_reporter.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <QQmlEngine>
#include <QQmlError>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace tavoni {

namespace {

const QString zoneTag = QStringLiteral("[ZoneError] ");
const QString qmlTag = QStringLiteral("[QmlError] ");
const QString platformTag = QStringLiteral("[PlatformError] ");

QtMessageHandler previousHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void logThenTerminate()
{
    // A failure while logging ends up here again; the second time round only the end is left.
    static std::atomic_bool entered = false;
    if (!entered.exchange(true)) {
        const std::exception_ptr failure = std::current_exception();
        const QString reason = failure ? async::describeFailure(failure) : QStringLiteral("ended without an exception");
        async::reportError(QStringLiteral("[terminate] "), reason);
        // The log may be a file nobody reads, and the process is gone a moment later: the end is told where the
        // one who started it looks.
        std::fprintf(stderr, "%s\n", (zoneTag + QStringLiteral("[terminate] ") + reason).toUtf8().constData());
    }
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

void platformHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const auto line = platformMessageLine(type, message))
        log::write(*line);
    // Qt ends the process after a fatal message only once its handler returns; the previous handler still gets
    // the message so the reason reaches standard error even when the log goes nowhere.
    if (type == QtFatalMsg && previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void installZoneErrorHandler(std::shared_ptr<ScrubbingCrashReporter> reporter)
{
    async::setErrorSink([reporter](const QString &tag, const QString &message) {
        log::write(zoneTag + tag + message);
        if (reporter)
            reporter->capture(ScrubbingCrashReporter::escapedFailure(tag, message));
    });
    static const bool terminateInstalled = [] {
        previousTerminate = std::set_terminate(logThenTerminate);
        return true;
    }();
    Q_UNUSED(terminateInstalled);
}

QStringList qmlErrorLines(const QQmlError &error)
{
    QString where = error.url().toString();
    if (error.line() > 0)
        where += QStringLiteral(":%1:%2").arg(error.line()).arg(error.column());
    return { qmlTag + error.description(), qmlTag + where };
}

void installQmlErrorHook(QQmlEngine &engine)
{
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(
        &engine, &QQmlEngine::warnings, &engine, async::guarded(qmlTag, [](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors) {
                for (const QString &line : qmlErrorLines(error))
                    log::write(line);
            }
        }));
}

std::optional<QString> platformMessageLine(QtMsgType type, const QString &message)
{
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return std::nullopt;
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg:
        break;
    }
    return platformTag + message;
}

void installPlatformErrorHook()
{
    static std::atomic_bool installed = false;
    if (installed.exchange(true))
        return;
    previousHandler = qInstallMessageHandler(platformHandler);
}

} // namespace tavoni
