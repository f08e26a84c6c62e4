#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace player_phase {
Q_NAMESPACE
QML_NAMED_ELEMENT(PlayerPhase)
/// Where a lecture's audio stands for the player pill.
enum class PlayerPhase {
    none,
    loading,
    failed,
    ready,
    // QML reads only keys that start upper-case.
    None = none,
    Loading = loading,
    Failed = failed,
    Ready = ready
};
Q_ENUM_NS(PlayerPhase)
} // namespace player_phase

namespace player_failure {
Q_NAMESPACE
QML_NAMED_ELEMENT(PlayerFailure)
/// Why a lecture's audio did not load.
enum class PlayerFailure {
    wifiNeeded,
    offline,
    generic,
    // QML reads only keys that start upper-case.
    WifiNeeded = wifiNeeded,
    Offline = offline,
    Generic = generic
};
Q_ENUM_NS(PlayerFailure)
} // namespace player_failure

using player_failure::PlayerFailure;
using player_phase::PlayerPhase;

/// The words the player shows for a failure.
QString playerFailureText(PlayerFailure failure);

/// A lecture's audio as the player pill and bar show it; the failure is set in the failed phase only.
class PlayerStatus
{
    Q_GADGET
    QML_VALUE_TYPE(playerStatus)
    // QML reads the phase as int: Qt 6.4's compiled bindings fail on a property typed with the enum itself.
    Q_PROPERTY(int phase READ phaseValue CONSTANT)
    /// The failure's words; empty unless failed.
    Q_PROPERTY(QString failureText READ failureText CONSTANT)

public:
    PlayerPhase phase = PlayerPhase::none;
    std::optional<PlayerFailure> failure;

    int phaseValue() const { return int(phase); }
    QString failureText() const { return failure ? playerFailureText(*failure) : QString(); }
    /// "PlayerStatus(failed, wifiNeeded)", for logs.
    Q_INVOKABLE QString toString() const;

    friend bool operator==(const PlayerStatus &, const PlayerStatus &) = default;
};

/// Loading wins, then a loaded source; a failure says Wi-Fi when the fetch rule refused, offline when there is no
/// connection, else nothing more.
PlayerStatus resolvePlayerStatus(bool loading, bool needsWifi, bool offline, bool ready);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::PlayerStatus)
