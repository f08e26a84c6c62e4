/*
 * Collects breadcrumbs and writes crash reports as JSON to the telemetry sink. addBreadcrumb()
 * scrubs each one before storing it; capture() fills in the stored ones, scrubs the whole event
 * and writes the result of toJson() under the name "crash". escapedFailure() only builds an event,
 * which still has to be passed to capture(). toJson() scrubs nothing itself, so what is meant for
 * the sink has to go through beforeSend() first.
 */
#include "app/services/telemetry/crash_reporter.h"

#include "app/services/telemetry/crash_scrubbing.h"
#include "app/services/telemetry/telemetry_sink.h"
#include "platform/time/iso8601.h"

#include <QJsonArray>

namespace tavoni {

namespace {

QJsonObject breadcrumbJson(const Breadcrumb &breadcrumb)
{
    QJsonObject json { { QStringLiteral("category"), breadcrumb.category },
        { QStringLiteral("level"), breadcrumb.level }, { QStringLiteral("type"), breadcrumb.type },
        { QStringLiteral("timestamp"), time::formatIso(breadcrumb.timestamp) } };
    // An absent message or data leaves its key out instead of writing null.
    if (breadcrumb.message)
        json.insert(QStringLiteral("message"), *breadcrumb.message);
    if (breadcrumb.data)
        json.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(*breadcrumb.data));
    return json;
}

} // namespace

// capture() uses the sink without a check, so it must not be null.
ScrubbingCrashReporter::ScrubbingCrashReporter(std::shared_ptr<TelemetrySink> sink)
    : m_sink(std::move(sink))
{
}

void ScrubbingCrashReporter::addBreadcrumb(const Breadcrumb &breadcrumb)
{
    const std::optional<Breadcrumb> kept = beforeBreadcrumb(breadcrumb);
    if (!kept)
        return;
    m_breadcrumbs.append(*kept);
    // Each call adds one at most, so removing one is enough: the 101st pushes out the first.
    if (m_breadcrumbs.size() > keptBreadcrumbs)
        m_breadcrumbs.removeFirst();
}

void ScrubbingCrashReporter::capture(const CrashEvent &event)
{
    CrashEvent withContext = event;
    // Breadcrumbs the event brings itself win over the stored ones. The stored list is not emptied
    // here, so two failures in a row share their history.
    if (!withContext.breadcrumbs && !m_breadcrumbs.isEmpty())
        withContext.breadcrumbs = m_breadcrumbs;
    const std::optional<CrashEvent> sent = beforeSend(withContext);
    if (sent)
        m_sink->write(QStringLiteral("crash"), toJson(*sent));
}

CrashEvent ScrubbingCrashReporter::escapedFailure(const QString &tag, const QString &message)
{
    CrashEvent event;
    // The tag is trimmed because log tags can end in a space: "[diagnostics] " becomes
    // "[diagnostics]".
    event.exceptions.append({ tag.trimmed(), message, {} });
    return event;
}

QJsonObject ScrubbingCrashReporter::toJson(const CrashEvent &event)
{
    QJsonObject json;
    if (event.message) {
        QJsonObject message { { QStringLiteral("formatted"), event.message->formatted } };
        // The parameters belong to the template, so both are written or neither. Scrubbing drops
        // the two, so a report from capture() has only the formatted text.
        if (event.message->messageTemplate) {
            message.insert(QStringLiteral("message"), *event.message->messageTemplate);
            message.insert(QStringLiteral("params"), QJsonArray::fromVariantList(event.message->params));
        }
        json.insert(QStringLiteral("message"), message);
    }
    if (event.request) {
        json.insert(QStringLiteral("request"),
            QJsonObject { { QStringLiteral("url"), event.request->url },
                { QStringLiteral("query_string"), event.request->queryString },
                { QStringLiteral("headers"), QJsonObject::fromVariantMap(event.request->headers) } });
    }
    if (event.breadcrumbs) {
        QJsonArray breadcrumbs;
        for (const Breadcrumb &breadcrumb : *event.breadcrumbs)
            breadcrumbs.append(breadcrumbJson(breadcrumb));
        json.insert(QStringLiteral("breadcrumbs"), breadcrumbs);
    }
    // From here on the keys are always written, with an empty array or object when the event holds
    // nothing for them.
    QJsonArray exceptions;
    for (const CrashException &exception : event.exceptions) {
        QJsonObject entry { { QStringLiteral("type"), exception.type },
            { QStringLiteral("frames"), QJsonArray::fromStringList(exception.frames) } };
        if (exception.value)
            entry.insert(QStringLiteral("value"), *exception.value);
        exceptions.append(entry);
    }
    json.insert(QStringLiteral("exception"), exceptions);
    json.insert(QStringLiteral("tags"), QJsonObject::fromVariantMap(event.tags));
    json.insert(QStringLiteral("extra"), QJsonObject::fromVariantMap(event.extra));
    json.insert(QStringLiteral("contexts"), QJsonObject::fromVariantMap(event.contexts));
    json.insert(QStringLiteral("user"), QJsonObject::fromVariantMap(event.user));
    return json;
}

} // namespace tavoni
