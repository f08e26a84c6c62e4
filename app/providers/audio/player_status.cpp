/*
 * Turns the outcome of an audio load into the status and words the player shows.
 */
#include "app/providers/audio/player_status.h"

#include <QMetaEnum>

namespace tavoni {

QString playerFailureText(PlayerFailure failure)
{
    switch (failure) {
    case PlayerFailure::wifiNeeded:
        return QStringLiteral("Wi-Fi에 연결하면 이 강의 음성을 받을 수 있어요 (설정 › 저장공간)");
    case PlayerFailure::offline:
        return QStringLiteral("재생을 위해 Wi-Fi 또는 모바일 데이터 연결이 필요해요.");
    case PlayerFailure::generic:
        // Leaves the switch for the return below, which also covers a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("오디오가 로드되지 않았어요");
}

QString PlayerStatus::toString() const
{
    QString text = QStringLiteral("PlayerStatus(")
        + QString::fromLatin1(QMetaEnum::fromType<PlayerPhase>().valueToKey(int(phase)));
    // Without a failure only the phase is printed, as in "PlayerStatus(ready)".
    if (failure)
        text += QStringLiteral(", ")
            + QString::fromLatin1(QMetaEnum::fromType<PlayerFailure>().valueToKey(int(*failure)));
    return text + QLatin1Char(')');
}

PlayerStatus resolvePlayerStatus(bool loading, bool needsWifi, bool offline, bool ready)
{
    if (loading)
        return { PlayerPhase::loading, std::nullopt };
    if (ready)
        return { PlayerPhase::ready, std::nullopt };
    // needsWifi is tested first: with both flags true the result is wifiNeeded, and generic is
    // left for when neither is set.
    const PlayerFailure failure
        = needsWifi ? PlayerFailure::wifiNeeded : (offline ? PlayerFailure::offline : PlayerFailure::generic);
    return { PlayerPhase::failed, failure };
}

} // namespace tavoni
