/*
 * Splits location text into a path and a raw query, and decodes the query only when a value is
 * asked for. Both ways of building from text end in parse, so equal places get equal paths, while
 * toString returns the query as it was written.
 */
#include "platform/router/location.h"

#include <QUrl>

namespace tavoni::router {

Location::Location()
    : m_path(QStringLiteral("/"))
{
}

Location Location::parse(const QString &text)
{
    Location location;
    QString rest = text;
    // The fragment goes first, so a "?" inside it starts no query: "/a#b?c=1" becomes "/a".
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    QString path = question >= 0 ? rest.left(question) : rest;
    if (question >= 0)
        location.m_query = rest.mid(question + 1);
    // "/settings/" and "/settings" are one place; so are "" and "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    location.m_path = path.isEmpty() ? QStringLiteral("/") : path;
    return location;
}

Location Location::withQuery(const QString &path, const QueryItems &items)
{
    // Only the items are encoded; the path must come encoded already, as a "?" or "#" in it would
    // be parsed as a separator.
    QStringList parts;
    for (const auto &[key, value] : items)
        parts << encodeQueryComponent(key) + QLatin1Char('=') + encodeQueryComponent(value);
    return parse(parts.isEmpty() ? path : path + QLatin1Char('?') + parts.join(QLatin1Char('&')));
}

Location::QueryItems Location::decodedItems() const
{
    QueryItems items;
    if (m_query.isEmpty())
        return items;
    for (const QString &part : m_query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            items.append({ decodeQueryComponent(part), QString() });
        else
            items.append({ decodeQueryComponent(part.left(equals)), decodeQueryComponent(part.mid(equals + 1)) });
    }
    return items;
}

std::optional<QString> Location::queryValue(const QString &key) const
{
    std::optional<QString> found;
    for (const auto &[k, v] : decodedItems()) {
        if (k == key)
            found = v;
    }
    return found;
}

QVariantMap Location::queryMap() const
{
    QVariantMap map;
    for (const auto &[k, v] : decodedItems())
        map.insert(k, v);
    return map;
}

QString Location::toString() const
{
    return m_query.isEmpty() ? m_path : m_path + QLatin1Char('?') + m_query;
}

QString decodeQueryComponent(const QString &text)
{
    QString spaced = text;
    // Before percent-decoding, so that "%2B" still ends up as a real plus.
    spaced.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(spaced.toUtf8());
}

QString encodeQueryComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace tavoni::router
