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
    implicitWidth: shown.item ? shown.item.implicitWidth : 0
    implicitHeight: shown.item ? shown.item.implicitHeight : 0

    Loader {
        id: shown
        anchors.fill: parent
        sourceComponent: body.phase === PlayerPhase.Ready ? ready
                       : body.phase === PlayerPhase.Loading ? loading
                       : body.phase === PlayerPhase.Failed ? failed : null
    }

    Component {
        id: loading
        Item {
            implicitWidth: 40
            implicitHeight: 40
            AppSpinner {
                objectName: "playerSpinner"
                anchors.centerIn: parent
                width: 20
                height: 20
            }
        }
    }

    Component {
        id: failed
        Item {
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
    }

    Component {
        id: ready
        ReadyControls {
            audio: body.audio
            mode: body.mode
            onMiniTapped: body.miniTapped()
            onPlayPressed: body.playPressed()
            onSeekPressed: body.seekPressed()
            onScrubbing: held => body.scrubbing(held)
        }
    }
}
