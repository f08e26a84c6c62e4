import QtQuick
import Tavoni.App
import Tavoni.Platform

// The floating player over the bottom of the reading area. On a phone-sized layout it is a full panel that folds
// into a small pill while the text scrolls down; in the wide layout it is a slim pill the user drags to the left,
// the centre or the right, where it stays. Reads everything from the player scope above it, the audio and the dock.
Item {
    id: overlay

    // Optional: what lies behind the pill, for the frosted look.
    property Item backdrop: null

    readonly property bool inside: PlayerScope.inside
    readonly property playerStatus status: PlayerScope.status
    readonly property PlayerScrollControl control: PlayerScope.scrollControl
    readonly property bool wide: PlayerScope.wide
    readonly property bool ready: status.phase === PlayerPhase.Ready
    readonly property bool collapsed: control !== null && control.collapsed
    readonly property bool scrubbing: control !== null && control.scrubbing
    readonly property int mode: PlayerPillLogic.mode(ready, collapsed, scrubbing, wide)
    readonly property bool mini: mode === PillMode.Mini
    readonly property bool fullPanel: PlayerPillLogic.fullPanel(wide, ready, mini)
    readonly property real availableWidth: width
    readonly property real maxPillWidth: Math.max(0, (wide ? availableWidth : Math.min(availableWidth, 480 + 32)) - 32)

    visible: inside && status.phase !== PlayerPhase.None

    ProviderHandle {
        id: audioHandle
        provider: "audio"
    }
    ProviderHandle {
        id: dockHandle
        provider: "playerDock"
    }
    readonly property AudioNotifier audio: audioHandle.notifier as AudioNotifier

    PlayerPillDrag {
        id: drag
        dock: dockHandle.notifier as PlayerDockNotifier
        wide: overlay.wide
        availableWidth: overlay.availableWidth
        pillWidth: pill.width
    }

    // The player may not stay unfolded-by-force once the controls that held the thumb are gone.
    onReadyChanged: if (!ready && control) control.scrubbing = false

    GlassSurface {
        id: pill
        objectName: "playerPill"
        visible: overlay.visible && overlay.audio !== null
        backdrop: overlay.backdrop
        radius: PlayerPillLogic.cornerRadius(overlay.fullPanel)
        readonly property real padX: overlay.fullPanel ? 14 : 8
        readonly property real padY: overlay.fullPanel ? 10 : 5
        width: overlay.fullPanel ? overlay.maxPillWidth
                                 : Math.min(overlay.maxPillWidth, body.implicitWidth + 2 * padX)
        height: body.implicitHeight + 2 * padY
        y: overlay.height - 14 - height
        x: 16 + Math.max(0, overlay.availableWidth - 32 - width) * (drag.alignment + 1) / 2

        Behavior on width {
            enabled: !AppMotion.reduced
            NumberAnimation { duration: overlay.mini ? 180 : 220; easing.type: Easing.OutCubic }
        }
        Behavior on height {
            enabled: !AppMotion.reduced
            NumberAnimation { duration: overlay.mini ? 180 : 220; easing.type: Easing.OutCubic }
        }
        Behavior on x {
            enabled: !AppMotion.reduced && !drag.dragging
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }

        // Inner controls see a press first and mark it; this sees it after them, in window coordinates so the
        // moving pill does not feed back into the drag.
        PointHandler {
            id: pointer
            enabled: overlay.wide
            property int pointId: -1
            onActiveChanged: {
                if (active) {
                    pointId = point.id;
                    drag.press(pointId, point.scenePressPosition.x);
                } else {
                    drag.release(pointId);
                }
            }
            onPointChanged: if (active) drag.move(point.id, point.scenePosition.x)
        }

        PlayerPillBody {
            id: body
            objectName: "playerBody"
            x: pill.padX
            y: pill.padY
            width: pill.width - 2 * pill.padX
            height: implicitHeight
            clip: true
            audio: overlay.audio
            status: overlay.status
            mode: overlay.mode
            onMiniTapped: if (overlay.control) overlay.control.setCollapsed(false)
            onPlayPressed: drag.markPlayPress()
            onSeekPressed: drag.markSeekPress()
            onScrubbing: held => {
                if (!overlay.control)
                    return;
                overlay.control.scrubbing = held;
                if (held)
                    overlay.control.setCollapsed(false);
            }
        }
    }
}
