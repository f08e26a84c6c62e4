import QtQuick
import Tavoni.App

// Covers the whole window while the account signs out: its data is being cleared, so nothing below may be used
// until the sign-in state has left signing out.
Rectangle {
    id: overlay

    color: AppColors.dialogBarrier

    // The barrier takes every press, hover and wheel turn; it cannot be dismissed.
    MouseArea {
        objectName: "signingOutBarrier"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        onWheel: wheel => wheel.accepted = true
    }

    // Keys would otherwise still reach the focused control below.
    Item {
        objectName: "signingOutKeyTrap"
        focus: true
        Keys.onPressed: event => event.accepted = true
        Keys.onReleased: event => event.accepted = true
        Component.onCompleted: forceActiveFocus()
    }

    Rectangle {
        anchors.centerIn: parent
        width: content.implicitWidth + 32
        height: content.implicitHeight + 32
        radius: 10
        color: AppColors.surface

        Column {
            id: content
            anchors.centerIn: parent
            spacing: 16

            AppSpinner {
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: 36
                implicitHeight: 36
                strokeWidth: 4
                color: AppColors.accent
            }

            Text {
                objectName: "signingOutText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "로그아웃하고 있어요"
                font.pixelSize: 14
                font.weight: Font.Normal
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.5
                color: AppColors.textPrimary
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }
}
