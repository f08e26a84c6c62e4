import QtQuick
import Tavoni.App

// The row between the sign-in buttons and the e-mail form: a divider, the text, another divider. A tap anywhere on
// it opens or closes the form.
Item {
    id: row

    signal toggled

    implicitHeight: label.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: label.text
    Accessible.onPressAction: row.toggled()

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
        text: "또는 이메일로 로그인"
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

    AppTapHandler {
        onTapped: row.toggled()
    }
}
