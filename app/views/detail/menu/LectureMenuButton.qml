import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// The "더 보기" button of a lecture screen's header: it opens the lecture's menu, dropping down from itself in the
// wide layouts and as a sheet in the phone layout. It takes the keyboard focus when pressed, so a dismissed menu
// gives it back here.
T.AbstractButton {
    id: button

    required property string lectureId
    // The phone header gives 44, the wide header 32.
    property real minimumSize: 44
    // The menu and its flows; the wide header's folder chip calls its `moveToFolder()`.
    readonly property var controller: menuController

    objectName: "lectureMenuButton"
    implicitWidth: Math.max(minimumSize, implicitContentWidth)
    implicitHeight: Math.max(minimumSize, implicitContentHeight)
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    text: "더 보기"
    Accessible.name: text

    onClicked: menuController.open()
    // Space presses the button itself; Enter and Return open the menu too.
    Keys.onReturnPressed: menuController.open()
    Keys.onEnterPressed: menuController.open()

    LectureMenuController {
        id: menuController
        lectureId: button.lectureId
    }

    background: Rectangle {
        radius: 8
        color: button.down || button.hovered ? AppColors.inputFill : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: AppColors.accent
    }
    contentItem: Text {
        objectName: "lectureMenuIcon"
        text: AppIcons.more
        font.family: AppIcons.family
        font.pixelSize: 22
        color: AppColors.textPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    AppToolTip {
        objectName: "lectureMenuTooltip"
        visible: button.hovered
        text: button.text
    }
}
