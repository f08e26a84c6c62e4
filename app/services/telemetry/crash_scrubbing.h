#pragma once

#include "app/services/telemetry/crash_event.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// The text every removed value is replaced by.
inline const QString filteredText = QStringLiteral("[Filtered]");

/// The rules that take secrets and personal data out of a crash report before it leaves the device. Values under
/// names that look secret become "[Filtered]", URL queries are cut off, and free text loses the values of secret
/// parameters and bot tokens in paths. None of them throws: what cannot be scrubbed is dropped or filtered. Every
/// function returns a changed copy.

/// The hook every report passes; none when it cannot be scrubbed, so it is not sent.
std::optional<CrashEvent> beforeSend(const CrashEvent &event);
/// The hook every breadcrumb passes; none stays none, and one that cannot be scrubbed is dropped.
std::optional<Breadcrumb> beforeBreadcrumb(const std::optional<Breadcrumb> &breadcrumb);

CrashEvent scrubEvent(const CrashEvent &event);
Breadcrumb scrubBreadcrumb(const Breadcrumb &breadcrumb);
/// The same keys in the same order; a key naming a secret filters its value whatever its type, maps and lists
/// are scrubbed inside, texts pass `scrubValue`, other values stay.
QVariantMap scrubSensitiveMap(const QVariantMap &map);
/// Free text or a URL with the values of secret query and text parameters and bot path tokens filtered.
QString scrubValue(const QString &text);
/// The URL before its query.
QString truncateQuery(const QString &url);

} // namespace tavoni
