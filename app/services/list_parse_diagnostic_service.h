#pragma once

#include "platform/time/instant.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavoni {

namespace prefs {
class Preferences;
}

struct ListParseDrop;

/// The device's short history of lists that lost items while being read: one record per read that dropped any,
/// the newest 50, kept in the preferences for the diagnostics upload. Best effort: a record that cannot be
/// stored is lost without a word. Used on the UI thread only; `preferences` must outlive it.
class ListParseDiagnosticService
{
public:
    /// The preference holding the records, each the JSON text of one object, oldest first.
    static const QString preferenceKey;
    /// How many records are kept; a newer one pushes out the oldest.
    static constexpr int kept = 50;

    explicit ListParseDiagnosticService(prefs::Preferences &preferences);
    ~ListParseDiagnosticService();
    ListParseDiagnosticService(const ListParseDiagnosticService &) = delete;
    ListParseDiagnosticService &operator=(const ListParseDiagnosticService &) = delete;

    /// The list parser's drop sink. The record is stamped now and stored on a later turn, so a read never waits
    /// for the disk; records asked for in one turn are stored together, in order.
    void record(const ListParseDrop &drop);

    /// Every record, oldest first, those still waiting to be stored included. Entries that are not JSON objects
    /// are skipped.
    QList<QJsonObject> records() const;

    /// Forgets every record, stored or waiting.
    void clear();

    /// One record: "timestamp", "site", "scope", "dropped", "total" and "reason", in this order.
    static QString encode(const ListParseDrop &drop, time::Instant at);

private:
    void store();

    prefs::Preferences &m_preferences;
    QStringList m_waiting;
    // Lets a turn posted before this service went find out that it is gone.
    std::shared_ptr<ListParseDiagnosticService *> m_self;
};

} // namespace tavoni
