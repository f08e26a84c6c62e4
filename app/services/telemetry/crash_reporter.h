#pragma once

#include "app/services/telemetry/crash_event.h"

#include <QJsonObject>
#include <QList>

#include <memory>

namespace tavoni {

class TelemetrySink;

/// The crash reporter of a build with crash reports switched on: keeps the newest breadcrumbs and sends each
/// captured failure with them, but only what the scrubbing hooks let through. UI thread only.
class ScrubbingCrashReporter
{
public:
    /// How many breadcrumbs a report carries at most; older ones are let go.
    static constexpr qsizetype keptBreadcrumbs = 100;

    explicit ScrubbingCrashReporter(std::shared_ptr<TelemetrySink> sink);

    /// Keeps the breadcrumb for the next reports, unless the hook drops it.
    void addBreadcrumb(const Breadcrumb &breadcrumb);
    /// Sends the failure with the kept breadcrumbs, unless the hook drops it.
    void capture(const CrashEvent &event);

    /// The report of a failure that escaped work nobody awaited: the handler's tag as its type, the failure's text
    /// as its value.
    static CrashEvent escapedFailure(const QString &tag, const QString &message);
    /// The report as the sink takes it.
    static QJsonObject toJson(const CrashEvent &event);

private:
    std::shared_ptr<TelemetrySink> m_sink;
    QList<Breadcrumb> m_breadcrumbs;
};

} // namespace tavoni
