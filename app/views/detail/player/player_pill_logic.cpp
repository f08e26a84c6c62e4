/*
 * Works out the floating player's layout, texts, speed steps and drag geometry from the arguments
 * alone, with no state kept between calls. The geometry functions form a chain: travelRoom() gives
 * the free pixels, dragAlignment() turns a pixel move into a place from −1 to 1, snapDock() turns
 * that place into a dock, and alignmentOf() gives the dock's place back.
 */
#include "app/views/detail/player/player_pill_logic.h"

#include "app/theme/app_icons.h"
#include "platform/async/guard.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavoni {

namespace {

const QString playerPillLogicTag = QStringLiteral("[PlayerPill] ");

constexpr std::array<double, 7> speeds { 0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0 };

} // namespace

PlayerPillLogic::PlayerPillLogic(QObject *parent)
    : QObject(parent)
{
}

PillMode PlayerPillLogic::mode(bool ready, bool collapsed, bool scrubbing, bool wide)
{
    return async::guard(playerPillLogicTag, [&]() -> PillMode {
        // Tested first, so a folded ready player is mini in the wide layout as well.
        if (ready && collapsed && !scrubbing)
            return PillMode::mini;
        return wide ? PillMode::wide : PillMode::phone;
    });
}

bool PlayerPillLogic::fullPanel(bool wide, bool ready, bool mini)
{
    return async::guard(playerPillLogicTag, [&] { return !wide && ready && !mini; });
}

QString PlayerPillLogic::fmt(double milliseconds)
{
    return async::guard(playerPillLogicTag, [&]() -> QString {
        // NaN needs its own test, since every comparison with it is false and it cannot be
        // converted to an integer.
        if (milliseconds < 0 || std::isnan(milliseconds))
            return QStringLiteral("00:00");
        // The cast drops the fraction: 59999 ms reads "00:59", and 4503000 ms is 4503 s, which
        // reads "75:03".
        const auto seconds = static_cast<qint64>(milliseconds / 1000);
        return QStringLiteral("%1:%2")
            .arg(seconds / 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    });
}

double PlayerPillLogic::nextSpeed(double speed)
{
    return async::guard(playerPillLogicTag, [&]() -> double {
        // Exact equality on purpose: a speed set elsewhere to a value off the cycle starts the cycle over.
        const auto at = std::find(speeds.begin(), speeds.end(), speed);
        // The not-found test must come first, because stepping past end() is not allowed. So 1.0
        // gives 1.2, while both 2.0 and 1.5 give 0.8.
        if (at == speeds.end() || std::next(at) == speeds.end())
            return speeds.front();
        return *std::next(at);
    });
}

QString PlayerPillLogic::speedText(double speed)
{
    return async::guard(playerPillLogicTag, [&] { return QString::number(speed, 'f', 1) + QLatin1Char('x'); });
}

QString PlayerPillLogic::speedLabel(double speed)
{
    return async::guard(playerPillLogicTag, [&] {
        // Whole speeds keep their ".0" so the number reads as a rate, not a count.
        QString number = QString::number(speed, 'g', 15);
        // The 'g' format drops trailing zeros, so 1.0 arrives as "1" and gets its ".0" back, while
        // 1.2 is left alone. A number with an exponent must not have ".0" put after it.
        if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e')))
            number += QStringLiteral(".0");
        return QStringLiteral("재생 속도 ") + number + QStringLiteral("배. 다음 속도로 전환");
    });
}

double PlayerPillLogic::alignmentOf(PlayerDock dock)
{
    switch (dock) {
    case PlayerDock::left:
        return -1;
    case PlayerDock::right:
        return 1;
    case PlayerDock::center:
        break;
    }
    return 0;
}

PlayerDock PlayerPillLogic::snapDock(double alignment)
{
    // Both tests are strict, so a drop at exactly −0.5 or 0.5 docks in the centre.
    if (alignment < -snapThreshold)
        return PlayerDock::left;
    if (alignment > snapThreshold)
        return PlayerDock::right;
    return PlayerDock::center;
}

double PlayerPillLogic::travelRoom(double availableWidth, double pillWidth)
{
    // Zero or negative when the pill does not fit between the margins; users of the result have to
    // test for that.
    return availableWidth - 2 * sideMargin - pillWidth;
}

std::optional<double> PlayerPillLogic::dragAlignment(double startAlignment, double dx, double room)
{
    if (!(room > 0))
        return std::nullopt;
    // The factor 2 is there because the alignment spans two units, −1 to 1, over the room. With a
    // room of 600, a move of 150 from the centre gives 0.5; the same move from 1 gives 1.5 and is
    // clamped to 1.
    return std::clamp(startAlignment + dx * 2 / room, -1.0, 1.0);
}

PlayerStatus PlayerPillLogic::barStatus(bool needsWifi, bool offline, bool loaded)
{
    return async::guard(playerPillLogicTag, [&] { return resolvePlayerStatus(false, needsWifi, offline, loaded); });
}

QString PlayerPillLogic::failureIcon(const PlayerStatus &status)
{
    return async::guard(playerPillLogicTag, [&]() -> QString {
        // The failure is dereferenced below, so a status without one has to leave here.
        if (status.phase != PlayerPhase::failed || !status.failure)
            return {};
        switch (*status.failure) {
        case PlayerFailure::wifiNeeded:
            return AppIcons::wifiOff();
        case PlayerFailure::offline:
            return AppIcons::cloudOff();
        case PlayerFailure::generic:
            break;
        }
        return {};
    });
}

bool PlayerPillLogic::glides(double previousMs, double nextMs, bool dragging)
{
    // The absolute difference makes leaps back count like leaps forward; a change of exactly 2000
    // ms does not glide.
    return async::guard(playerPillLogicTag, [&] { return !dragging && std::abs(nextMs - previousMs) > glideJumpMs; });
}

} // namespace tavoni
