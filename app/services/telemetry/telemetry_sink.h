#pragma once

#include <QJsonObject>
#include <QString>

namespace tavoni {

/// Where the app's reports go once they passed their rules. No analytics or crash service is linked into this
/// build; the run writes them to its log, and tests record them.
class TelemetrySink
{
public:
    virtual ~TelemetrySink() = default;
    /// Takes one report of `kind` ("crash", "breadcrumb"); never fails.
    virtual void write(const QString &kind, const QJsonObject &report) = 0;
};

/// The run's sink: one "[Telemetry] " line per report, through the log, which goes nowhere unless asked to.
class LogTelemetrySink final : public TelemetrySink
{
public:
    void write(const QString &kind, const QJsonObject &report) override;
};

} // namespace tavoni
