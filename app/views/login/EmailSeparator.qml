import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// The row between the sign-in buttons and the e-mail form: a divider, the text, another divider. A click anywhere
// on it, or Enter, Return or Space while it has the keyboard's focus, opens or closes the form.
T.AbstractButton {
    id: row

    signal toggled

    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    focusPolicy: Qt.TabFocus
    text: "또는 이메일로 로그인"
    Accessible.name: text
    Accessible.onPressAction: row.toggled()
    onClicked: row.toggled()
    Keys.onReturnPressed: row.toggled()
    Keys.onEnterPressed: row.toggled()

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        objectName: "emailToggleFocusRing"
        x: -4
        y: -4
        width: row.width + 8
        height: row.height + 8
        radius: 8
        color: "transparent"
        visible: row.visualFocus
        border.width: 2
        border.color: AppColors.accent
    }

    contentItem: Line {
        text: row.text
    }

    // The dividers with the text between them.
    component Line: Item {
        id: line

        property string text

        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: label.left
            anchors.rightMargin: 16
            height: AppTheme.dividerThickness
            color: AppTheme.dividerColor
            antialiasing: true
        }

        Text {
            id: label
            objectName: "emailToggleText"
            anchors.centerIn: parent
            text: line.text
            textFormat: Text.PlainText
            font: AppTypography.caption.font
            color: AppColors.textHint
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: label.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            height: AppTheme.dividerThickness
            color: AppTheme.dividerColor
            antialiasing: true
        }
    }
}
