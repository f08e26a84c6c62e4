#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// moc cannot parse the C++20 standard headers; it needs none of their types.
#ifndef Q_MOC_RUN
#include <chrono>
#endif
#include <optional>

namespace tavoni {

/// How far the first download of the signed-in account has come: an immutable value.
struct SyncProgress
{
    Q_GADGET
    Q_PROPERTY(tavoni::SyncProgress::Stage stage MEMBER stage)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(qint64 elapsedMs READ elapsedMs)
    Q_PROPERTY(QString error READ errorOrEmpty)

public:
    enum class Stage { idle, loading, done, error };
    Q_ENUM(Stage)

    Stage stage = Stage::idle;
    /// Lecture items received so far, unreadable ones included.
    int count = 0;
    /// Only once done.
    std::optional<std::chrono::milliseconds> elapsed;
    /// The failure's text, only in the error stage.
    std::optional<QString> error;

    qint64 elapsedMs() const { return elapsed ? elapsed->count() : 0; }
    QString errorOrEmpty() const { return error.value_or(QString()); }

    friend bool operator==(const SyncProgress &, const SyncProgress &) = default;
};

using SyncStage = SyncProgress::Stage;

/// Holds the progress of the first download and tells its listeners of every change. Starts idle.
class SyncProgressNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tavoni::SyncProgress value READ value NOTIFY changed)

public:
    explicit SyncProgressNotifier(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    const SyncProgress &value() const { return m_value; }
    void set(SyncProgress value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    SyncProgress m_value;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::SyncProgress)
