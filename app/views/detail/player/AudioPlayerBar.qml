import QtQuick
import Tavoni.App
import Tavoni.Platform

// The note editor's fixed player: the phone controls without folding or dragging, centred and at most 480 wide.
Item {
    id: bar

    property Item backdrop: null

    ProviderHandle {
        id: audioHandle
        provider: "audio"
    }
    ProviderHandle {
        id: offlineHandle
        provider: "isOffline"
    }
    readonly property AudioNotifier audio: audioHandle.notifier as AudioNotifier
    readonly property IsOfflineNotifier offlineNotifier: offlineHandle.notifier as IsOfflineNotifier
    readonly property bool offline: offlineNotifier ? offlineNotifier.offline : false
    readonly property playerStatus status: audio ? PlayerPillLogic.barStatus(audio.needsWifi, offline, audio.isLoaded)
                                                 : PlayerPillLogic.barStatus(false, offline, false)
    readonly property bool ready: status.phase === PlayerPhase.Ready

    implicitHeight: surface.height
    implicitWidth: surface.width

    GlassSurface {
        id: surface
        objectName: "playerBar"
        visible: bar.audio !== null
        backdrop: bar.backdrop
        radius: PlayerPillLogic.cornerRadius(bar.ready)
        anchors.horizontalCenter: parent.horizontalCenter
        readonly property real padX: bar.ready ? 14 : 8
        readonly property real padY: bar.ready ? 10 : 5
        readonly property real widest: Math.min(bar.width, 480)
        width: bar.ready ? widest : Math.min(widest, body.implicitWidth + 2 * padX)
        height: body.implicitHeight + 2 * padY

        PlayerPillBody {
            id: body
            x: surface.padX
            y: surface.padY
            width: surface.width - 2 * surface.padX
            height: implicitHeight
            clip: true
            audio: bar.audio
            status: bar.status
            mode: PillMode.Phone
        }
    }
}
