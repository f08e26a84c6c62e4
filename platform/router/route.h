#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace tavoni::router {

/// One entry of a route table: where it applies and what page shows it.
struct Route
{
    /// A path whose segments are literal or ":name" parameters, as in "/detail/:lectureId".
    QString pattern;
    /// A short name for logs and placeholder pages.
    QString name;
    /// The QML file the page is made from.
    QUrl view;
};

/// The decoded path parameters when `path` (as written, percent-encoded) fits `pattern`, else none. A parameter
/// takes exactly one non-empty segment; literal segments compare as written.
std::optional<QVariantMap> matchPattern(const QString &pattern, const QString &path);

} // namespace tavoni::router
