/*
 * Turns each report of dropped list items into one JSON text and keeps the newest ones in a
 * preferences string list. A report first lands in m_waiting, and the first of a batch posts one
 * store() to a later turn, which moves the whole batch behind the stored entries and trims the
 * front. Reading joins the stored and waiting texts, so a record is visible before it reaches the
 * preferences.
 */
#include "app/services/list_parse_diagnostic_service.h"

#include "app/core/list_parse.h"
#include "platform/async/next_turn.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace tavoni {

namespace {

// One JSON value as text. QJsonObject sorts its members, so a record is put together member by member.
QString jsonText(const QJsonValue &value)
{
    // QJsonDocument takes only an array or object at its top, so the value is wrapped in an array
    // and the two brackets are cut off again: ["a"] becomes "a", quotes included.
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

const QString ListParseDiagnosticService::preferenceKey = QStringLiteral("tavoni_list_parse_drops_v1");

ListParseDiagnosticService::ListParseDiagnosticService(prefs::Preferences &preferences)
    : m_preferences(preferences)
    , m_self(std::make_shared<ListParseDiagnosticService *>(this))
{
}

ListParseDiagnosticService::~ListParseDiagnosticService() = default;

QString ListParseDiagnosticService::encode(const ListParseDrop &drop, time::Instant at)
{
    const QJsonValue scope = drop.scope ? QJsonValue(*drop.scope) : QJsonValue(QJsonValue::Null);
    // All six values go into one arg() call, so a reason that itself contains "%1" is not taken
    // for a placeholder.
    return QStringLiteral("{\"timestamp\":%1,\"site\":%2,\"scope\":%3,\"dropped\":%4,\"total\":%5,\"reason\":%6}")
        .arg(jsonText(time::formatIso(at)), jsonText(siteName(drop.site)), jsonText(scope),
            QString::number(drop.dropped), QString::number(drop.total), jsonText(drop.reason));
}

void ListParseDiagnosticService::record(const ListParseDrop &drop)
{
    m_waiting.append(encode(drop, time::clock().now()));
    // More than one waiting entry means the first already posted a store, which will take this one
    // too.
    if (m_waiting.size() > 1)
        return;
    async::postToNextTurn([self = std::weak_ptr(m_self)] {
        if (const auto alive = self.lock())
            (*alive)->store();
    });
}

void ListParseDiagnosticService::store()
{
    QStringList stored = m_preferences.getStringList(preferenceKey).value_or(QStringList());
    // Emptying m_waiting before the write lets the next record post a new store even when this
    // write throws.
    stored.append(std::exchange(m_waiting, {}));
    if (stored.size() > kept)
        stored.remove(0, stored.size() - kept);
    try {
        m_preferences.setStringList(preferenceKey, stored);
    } catch (...) {
        // Lost, like any record the store refuses: diagnostics never trouble the user.
    }
}

QList<QJsonObject> ListParseDiagnosticService::records() const
{
    const QStringList all = m_preferences.getStringList(preferenceKey).value_or(QStringList()) + m_waiting;
    QList<QJsonObject> objects;
    for (const QString &text : all) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (document.isObject())
            objects.append(document.object());
    }
    // The joined list can exceed the limit until the next store: 50 stored and 3 waiting skip the
    // first 3.
    return objects.mid(std::max<qsizetype>(0, objects.size() - kept));
}

void ListParseDiagnosticService::clear()
{
    m_waiting.clear();
    try {
        m_preferences.remove(preferenceKey);
    } catch (...) {
    }
}

} // namespace tavoni
