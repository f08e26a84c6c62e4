import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// The playback speed as a small outlined button; each tap moves on to the next speed of the cycle.
T.AbstractButton {
    id: selector
    objectName: "speedSelector"

    required property AudioNotifier audio

    implicitWidth: implicitContentWidth + 16
    implicitHeight: 26
    text: PlayerPillLogic.speedText(audio.speed)
    Accessible.name: PlayerPillLogic.speedLabel(audio.speed)
    onClicked: audio.setSpeed(PlayerPillLogic.nextSpeed(audio.speed))
    // Space presses the button itself; Enter and Return do the same.
    Keys.onReturnPressed: audio.setSpeed(PlayerPillLogic.nextSpeed(audio.speed))
    Keys.onEnterPressed: audio.setSpeed(PlayerPillLogic.nextSpeed(audio.speed))

    contentItem: Text {
        text: selector.text
        color: AppColors.textPrimary
        font.pixelSize: 12
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: selector.down ? AppColors.surfaceMuted : "transparent"
        border.width: selector.visualFocus ? 2 : 1
        border.color: selector.visualFocus ? AppColors.accent : AppColors.border
    }
}
