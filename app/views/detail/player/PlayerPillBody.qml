pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// What the player shows for its phase: nothing, a spinner, why the audio did not load, or the controls.
Item {
    id: body

    property playerStatus status
    property int mode: PillMode.Phone
    required property AudioNotifier audio

    signal miniTapped()
    signal playPressed()
    signal seekPressed()
    signal scrubbing(bool held)

    readonly property int phase: status.phase
    // The three faces stay made, so the controls keep their state across a reload; only the phase's face shows.
    readonly property Item face: phase === PlayerPhase.Ready ? ready
                               : phase === PlayerPhase.Loading ? loading
                               : phase === PlayerPhase.Failed ? failed : null
    implicitWidth: face ? face.implicitWidth : 0
    implicitHeight: face ? face.implicitHeight : 0

    Item {
        id: loading
        anchors.fill: parent
        visible: body.face === loading
        implicitWidth: 40
        implicitHeight: 40
        AppSpinner {
            objectName: "playerSpinner"
            anchors.centerIn: parent
            width: 20
            height: 20
        }
    }

    Item {
        id: failed
        anchors.fill: parent
        visible: body.face === failed
        implicitWidth: failure.implicitWidth + 24
        implicitHeight: 40
        Row {
            id: failure
            anchors.centerIn: parent
            spacing: 6
            Text {
                objectName: "playerFailureIcon"
                visible: text !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: PlayerPillLogic.failureIcon(body.status)
                font.family: AppIcons.family
                font.pixelSize: 16
                color: AppColors.textHint
            }
            Text {
                objectName: "playerFailureText"
                anchors.verticalCenter: parent.verticalCenter
                text: body.status.failureText
                font.pixelSize: 12
                color: AppColors.textSecondary
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    ReadyControls {
        id: ready
        anchors.fill: parent
        visible: body.face === ready
        audio: body.audio
        mode: body.mode
        onMiniTapped: body.miniTapped()
        onPlayPressed: body.playPressed()
        onSeekPressed: body.seekPressed()
        onScrubbing: held => body.scrubbing(held)
    }
}
