#pragma once

#include "app/core/force_update_sink.h"
#include "app/core/recording_hold.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// One raising of the forced-update gate. Two raisings are told apart by identity, never by content, so an
/// answer to an older re-check can never close a gate raised again meanwhile.
struct ForceUpdateInfo
{
    /// The store link the server sent; kept, but never opened.
    std::optional<QString> storeUrl;
};

using ForceUpdateInfoPtr = std::shared_ptr<const ForceUpdateInfo>;

/// Locks the app behind the update screen while the backend refuses this version. A live recording is never
/// covered: while any recording holds the gate, a raised gate waits parked and shows when the last one ends.
///
/// Holds for the whole run and is never reset at sign-out: one per provider container, kept alive.
class ForceUpdateGate : public QObject, public ForceUpdateSink, public RecordingHold
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// True while the update screen must cover the app.
    Q_PROPERTY(bool shown READ shown NOTIFY infoChanged)

public:
    /// Not default-constructible, so QML takes the one instance from `create` instead of making its own.
    explicit ForceUpdateGate(QObject *parent);

    /// QML's instance: the one in the container serving `engine`.
    static ForceUpdateGate *create(QQmlEngine *engine, QJSEngine *);

    /// Raises the gate with a new info: shown at once, or parked while a recording holds the gate.
    void activate(std::optional<QString> storeUrl) override;
    /// Adds (`holding` true) or releases a recording's hold under `key`.
    void holdWhileRecording(const QString &key, bool holding) override;
    /// Closes the gate if it still shows exactly `info`; false (and nothing changed) otherwise.
    bool clearIfUnchanged(const ForceUpdateInfoPtr &info);

    /// The info on screen, or null.
    ForceUpdateInfoPtr current() const { return m_current; }
    /// The info that shows once the last recording hold is released, or null.
    ForceUpdateInfoPtr parked() const { return m_parked; }
    bool shown() const { return m_current != nullptr; }

Q_SIGNALS:
    /// The info on screen changed (another object, or none).
    void infoChanged();

private:
    void setCurrent(ForceUpdateInfoPtr info);

    ForceUpdateInfoPtr m_current;
    ForceUpdateInfoPtr m_parked;
    QSet<QString> m_recordingHolds;
};

/// The run's gate.
extern const state::Provider<ForceUpdateGate> forceUpdateGateProvider;

} // namespace tavoni
