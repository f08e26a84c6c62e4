import QtQuick
import Tavoni.App

// The guided tour's step panel on the detail screen. Stands in until the tour lands: a card that can be closed.
Rectangle {
    id: panel

    property var request
    // An IntroTourPlacement.
    property int placement: 0

    signal closed

    objectName: "introTourPanel"
    implicitHeight: 120
    radius: 16
    color: AppColors.surface
    border.color: AppColors.border

    Text {
        x: 20
        y: 20
        width: parent.width - 40 - closeButton.width
        text: "둘러보기"
        font: AppTypography.titleMedium.font
        color: AppColors.textPrimary
    }

    AppIconButton {
        id: closeButton
        objectName: "closeTour"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        icon: AppIcons.clear
        tooltip: "닫기"
        onClicked: panel.closed()
    }
}
