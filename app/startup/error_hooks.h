#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QQmlEngine;
class QQmlError;

namespace tavoni {

class ScrubbingCrashReporter;

/// The handler of everything that escapes work nobody awaits or a place where Qt calls into the app: each failure
/// becomes a "[ZoneError] " line and the process goes on. What still ends the process (an exception nothing caught,
/// a broken noexcept promise) is logged the same way, under "[terminate] ", before it ends. With a `reporter` (a
/// build with crash reports switched on), each failure is also captured through it, scrubbed.
void installZoneErrorHandler(std::shared_ptr<ScrubbingCrashReporter> reporter = nullptr);

/// Turns QML's errors (bindings, component creation, scripts) into "[QmlError] " lines, the error first and
/// where it happened second, instead of the engine's own printing.
void installQmlErrorHook(QQmlEngine &engine);

/// Qt's own messages: debug and info lines are dropped, like every debug print of the app; warnings and critical
/// messages become "[PlatformError] " lines; a fatal message is logged and still ends the process.
/// Installed once per process; later calls change nothing.
void installPlatformErrorHook();

/// The log lines of one QML error report.
QStringList qmlErrorLines(const QQmlError &error);

/// The log line of one Qt message, or none when it is dropped. Fatal messages are logged too.
std::optional<QString> platformMessageLine(QtMsgType type, const QString &message);

} // namespace tavoni
