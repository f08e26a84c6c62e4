#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace tavoni::prefs {

/// One stored value. A key holds exactly one of these types at a time.
using PrefValue = std::variant<bool, qint64, double, QString, QStringList>;

/// The key-value preference store: small settings that survive restarts, used from the UI thread.
/// Reading a key as a type other than the one it holds gives none, as does a missing key.
/// Every change is persisted before the call returns; a false result means it could not be, and the new value is
/// then held for this run only (it is written again with the next change that succeeds).
class Preferences
{
public:
    virtual ~Preferences() = default;

    virtual std::optional<PrefValue> value(const QString &key) const = 0;
    virtual bool setValue(const QString &key, const PrefValue &value) = 0;
    /// Removing a key that is not there succeeds without writing.
    virtual bool remove(const QString &key) = 0;
    /// Every stored key, sorted.
    virtual QStringList keys() const = 0;

    bool contains(const QString &key) const { return value(key).has_value(); }

    /// Holds back the writes of the changes made until the matching `endBatch`, which persists them together: keys
    /// changed as one cost one write. Batches nest; the outermost end persists. A change inside a batch reports
    /// success; `endBatch` reports whether the batch was persisted. A store that persists nothing ignores batches.
    virtual void beginBatch() { }
    virtual bool endBatch() { return true; }

    std::optional<bool> getBool(const QString &key) const { return get<bool>(key); }
    std::optional<qint64> getInt(const QString &key) const { return get<qint64>(key); }
    std::optional<double> getDouble(const QString &key) const { return get<double>(key); }
    std::optional<QString> getString(const QString &key) const { return get<QString>(key); }
    std::optional<QStringList> getStringList(const QString &key) const { return get<QStringList>(key); }

    bool setBool(const QString &key, bool v) { return setValue(key, PrefValue(std::in_place_type<bool>, v)); }
    bool setInt(const QString &key, qint64 v) { return setValue(key, PrefValue(std::in_place_type<qint64>, v)); }
    bool setDouble(const QString &key, double v) { return setValue(key, PrefValue(std::in_place_type<double>, v)); }
    bool setString(const QString &key, const QString &v) { return setValue(key, PrefValue(v)); }
    bool setStringList(const QString &key, const QStringList &v) { return setValue(key, PrefValue(v)); }

private:
    template<typename T> std::optional<T> get(const QString &key) const
    {
        const auto stored = value(key);
        if (!stored)
            return std::nullopt;
        if (const T *typed = std::get_if<T>(&*stored))
            return *typed;
        return std::nullopt;
    }
};

/// A batch of `preferences` for as long as it lives.
class WriteBatch
{
public:
    explicit WriteBatch(Preferences &preferences)
        : m_preferences(preferences)
    {
        m_preferences.beginBatch();
    }
    ~WriteBatch() { m_preferences.endBatch(); }
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;

private:
    Preferences &m_preferences;
};

} // namespace tavoni::prefs
