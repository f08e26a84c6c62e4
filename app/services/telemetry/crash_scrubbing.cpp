/*
 * Replaces or cuts text in crash events and breadcrumbs that could give away secrets. beforeSend()
 * and beforeBreadcrumb() are the hooks; they go through the parts and end in two rules:
 * scrubSensitiveMap() decides by key, and scrubValue() searches free text with three patterns. The
 * inner functions catch failures close to the value, so one bad value costs that value and not the
 * whole report. Stored breadcrumbs pass twice, once when added and again inside the event, so the
 * rules have to leave already filtered text as it is.
 */
#include "app/services/telemetry/crash_scrubbing.h"

#include <QRegularExpression>

namespace tavoni {

namespace {

// A key holding any of these anywhere is secret: "monkey" and "author" too, on purpose, since a false match costs
// a value in a report while a missed one sends a secret.
const QStringList sensitiveNames = { QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("secret"),
    QStringLiteral("token"), QStringLiteral("authorization"), QStringLiteral("auth"), QStringLiteral("api_key"),
    QStringLiteral("apikey"), QStringLiteral("access_key"), QStringLiteral("refresh"), QStringLiteral("cookie"),
    QStringLiteral("session"), QStringLiteral("jwt"), QStringLiteral("email"), QStringLiteral("key"),
    QStringLiteral("signature"), QStringLiteral("credential") };

// Free text says "key" too often ("keyboard=…" in a message) for it to count there.
QStringList textNames()
{
    QStringList names = sensitiveNames;
    // Only the exact entry "key" goes; "api_key", "apikey" and "access_key" stay in the list.
    names.removeAll(QStringLiteral("key"));
    return names;
}

QString normalizeKey(const QString &key)
{
    // The sensitive names are written in lower case with underscores, so "Api-Key" has to be
    // compared as "api_key".
    return key.toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

bool isSensitiveKey(const QString &key)
{
    const QString normalized = normalizeKey(key);
    for (const QString &name : sensitiveNames) {
        if (normalized.contains(name))
            return true;
    }
    return false;
}

QString namesPattern(const QStringList &names)
{
    QStringList escaped;
    for (const QString &name : names)
        escaped.append(QRegularExpression::escape(name));
    // Lets a name sit inside a longer one: "my_token_2" matches through "token". The classes list
    // lower case only, so a pattern built from this needs the case-insensitive option.
    return QStringLiteral(R"([a-z0-9_\-]*(?:)") + escaped.join(QLatin1Char('|')) + QStringLiteral(R"()[a-z0-9_\-]*)");
}

// A value not filtered yet: a bracketed run, or everything up to the next separator.
const QString valueTail = QStringLiteral(R"((?!\[Filtered\])(?:\[[^\]]*\]|[^&\s'"\)]+))");

const QRegularExpression &queryValuePattern()
{
    // Group 1 holds the separator, the name and "=", which the replacement puts back:
    // "?access_token=abc&page=2" becomes "?access_token=[Filtered]&page=2".
    static const QRegularExpression pattern(
        QStringLiteral("([?&]") + namesPattern(sensitiveNames) + QStringLiteral("=)") + valueTail,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &textValuePattern()
{
    // Group 1 is the character before the name, or nothing at the start of the text; group 2 is
    // the name with "=". In "failed, token=abc" the space is the boundary and only "abc" is
    // replaced. The "#" reaches parameters in a URL fragment.
    static const QRegularExpression pattern(
        QStringLiteral(R"((^|[\s,;(\["'#])()") + namesPattern(textNames()) + QStringLiteral("=)") + valueTail,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &pathSecretPattern()
{
    // Only "/bot" is captured, so the digits before the colon are removed together with the token
    // behind it, and the text after it stays.
    static const QRegularExpression pattern(
        QStringLiteral(R"((/bot)\d{5,}:[a-z0-9_\-]{20,})"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Declared ahead because lists and their items call each other for nested lists.
QVariant scrubListItem(const QVariant &item);

QVariantList scrubList(const QVariantList &list)
{
    QVariantList scrubbed;
    scrubbed.reserve(list.size());
    for (const QVariant &item : list)
        scrubbed.append(scrubListItem(item));
    return scrubbed;
}

QVariant scrubListItem(const QVariant &item)
{
    // An item has no key of its own, so its type alone picks the rule. A failure filters this item
    // and the rest of the list is kept.
    try {
        switch (item.typeId()) {
        case QMetaType::QVariantMap:
            return scrubSensitiveMap(item.toMap());
        case QMetaType::QVariantList:
            return scrubList(item.toList());
        case QMetaType::QString:
            return scrubValue(item.toString());
        default:
            return item;
        }
    } catch (...) {
        return filteredText;
    }
}

CrashMessage scrubMessage(const CrashMessage &message)
{
    try {
        // The parameters hold the raw values behind the text, so they are dropped with the
        // template and only the scrubbed formatted text goes on.
        return { scrubValue(message.formatted), std::nullopt, {} };
    } catch (...) {
        return { filteredText, std::nullopt, {} };
    }
}

// The headers carry the bearer token and the query the request's parameters: neither leaves as it stands.
CrashRequest scrubRequest(const CrashRequest &request)
{
    try {
        return { truncateQuery(request.url), QString(), scrubSensitiveMap(request.headers) };
    } catch (...) {
        return { filteredText, QString(), {} };
    }
}

CrashException scrubException(const CrashException &exception)
{
    CrashException scrubbed = exception;
    if (!exception.value)
        return scrubbed;
    try {
        scrubbed.value = scrubValue(*exception.value);
    } catch (...) {
        scrubbed.value = filteredText;
    }
    return scrubbed;
}

} // namespace

QString scrubValue(const QString &text)
{
    try {
        QString scrubbed = text;
        // Each replacement starts with the captured groups, so the report still shows which
        // parameter was there and loses only its value.
        scrubbed.replace(queryValuePattern(), QStringLiteral("\\1") + filteredText);
        scrubbed.replace(textValuePattern(), QStringLiteral("\\1\\2") + filteredText);
        scrubbed.replace(pathSecretPattern(), QStringLiteral("\\1") + filteredText);
        return scrubbed;
    } catch (...) {
        return filteredText;
    }
}

QString truncateQuery(const QString &url)
{
    try {
        // A fragment behind the query is cut with it: "/notes?id=7#top" becomes "/notes".
        const qsizetype query = url.indexOf(QLatin1Char('?'));
        return query < 0 ? url : url.left(query);
    } catch (...) {
        return filteredText;
    }
}

QVariantMap scrubSensitiveMap(const QVariantMap &map)
{
    QVariantMap scrubbed;
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry) {
        try {
            const QVariant &value = entry.value();
            // The key is checked before the type, so a whole map under "session" is replaced by
            // the one text and never entered.
            if (isSensitiveKey(entry.key()))
                scrubbed.insert(entry.key(), filteredText);
            else if (value.typeId() == QMetaType::QVariantMap)
                scrubbed.insert(entry.key(), scrubSensitiveMap(value.toMap()));
            else if (value.typeId() == QMetaType::QVariantList)
                scrubbed.insert(entry.key(), scrubList(value.toList()));
            else if (value.typeId() == QMetaType::QString)
                scrubbed.insert(entry.key(), scrubValue(value.toString()));
            else
                scrubbed.insert(entry.key(), value);
        } catch (...) {
            scrubbed.insert(entry.key(), filteredText);
        }
    }
    return scrubbed;
}

Breadcrumb scrubBreadcrumb(const Breadcrumb &breadcrumb)
{
    Breadcrumb scrubbed = breadcrumb;
    if (breadcrumb.message) {
        try {
            scrubbed.message = scrubValue(*breadcrumb.message);
        } catch (...) {
            scrubbed.message = filteredText;
        }
    }
    if (!breadcrumb.data)
        return scrubbed;
    try {
        QVariantMap data = *breadcrumb.data;
        const QVariant url = data.value(QStringLiteral("url"));
        // The URL loses its whole query first; the map rules alone would filter only the values
        // under secret names and leave the other parameters readable.
        if (url.typeId() == QMetaType::QString)
            data.insert(QStringLiteral("url"), truncateQuery(url.toString()));
        scrubbed.data = scrubSensitiveMap(data);
    } catch (...) {
        // The copy made at the top still holds the raw data, so it has to be overwritten here, not
        // left.
        scrubbed.data = QVariantMap();
    }
    return scrubbed;
}

CrashEvent scrubEvent(const CrashEvent &event)
{
    CrashEvent scrubbed = event;
    if (event.message)
        scrubbed.message = scrubMessage(*event.message);
    if (event.request)
        scrubbed.request = scrubRequest(*event.request);
    if (event.breadcrumbs) {
        // An event can bring breadcrumbs that never passed beforeBreadcrumb(), so the whole list
        // is scrubbed here, including those already done.
        QList<Breadcrumb> breadcrumbs;
        for (const Breadcrumb &breadcrumb : *event.breadcrumbs)
            breadcrumbs.append(scrubBreadcrumb(breadcrumb));
        scrubbed.breadcrumbs = breadcrumbs;
    }
    for (CrashException &exception : scrubbed.exceptions)
        exception = scrubException(exception);
    // The signed-in user and the extra data name the person and what the app held: they pass the same rules.
    scrubbed.user = scrubSensitiveMap(event.user);
    scrubbed.extra = scrubSensitiveMap(event.extra);
    return scrubbed;
}

std::optional<CrashEvent> beforeSend(const CrashEvent &event)
{
    try {
        return scrubEvent(event);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Breadcrumb> beforeBreadcrumb(const std::optional<Breadcrumb> &breadcrumb)
{
    if (!breadcrumb)
        return std::nullopt;
    try {
        return scrubBreadcrumb(*breadcrumb);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace tavoni
