/*
 * Writes each report as one log line, with its kind followed by the report as compact JSON without
 * line breaks.
 */
#include "app/services/telemetry/telemetry_sink.h"

#include "platform/log/log.h"

#include <QJsonDocument>

namespace tavoni {

void LogTelemetrySink::write(const QString &kind, const QJsonObject &report)
{
    log::write(QStringLiteral("[Telemetry] ") + kind + QLatin1Char(' ')
        + QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)));
}

} // namespace tavoni
