#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace tavoni::router {

/// An in-app location: a path and a query, as in "/detail/42?chat=7".
///
/// The path is kept in its written (percent-encoded) form with a trailing "/" removed; the query is kept exactly
/// as written, so `toString` gives back what a redirect rule compares and carries. Query values are read decoded;
/// when a key appears twice the last value counts. A fragment is dropped: in-app locations never carry one.
class Location
{
public:
    using QueryItems = QList<std::pair<QString, QString>>;

    /// The location "/".
    Location();

    static Location parse(const QString &text);
    /// `path` with a query built from `items`, each key and value percent-encoded as a query component.
    static Location withQuery(const QString &path, const QueryItems &items);

    const QString &path() const { return m_path; }
    /// The query as written, without the "?"; empty when there is none.
    const QString &queryText() const { return m_query; }
    bool hasQuery() const { return !m_query.isEmpty(); }
    /// The decoded value of `key` (its last occurrence), or none when the query lacks it.
    std::optional<QString> queryValue(const QString &key) const;
    /// Every key with its decoded value (the last occurrence of each).
    QVariantMap queryMap() const;

    QString toString() const;

    friend bool operator==(const Location &, const Location &) = default;

private:
    QueryItems decodedItems() const;

    QString m_path;
    QString m_query;
};

/// Decodes one percent-encoded query component ("+" stands for a space).
QString decodeQueryComponent(const QString &text);
/// Encodes one query component: every character but letters, digits and "-._~" is percent-encoded.
QString encodeQueryComponent(const QString &text);

} // namespace tavoni::router
