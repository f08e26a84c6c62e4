import QtQuick
import Tavoni.App

// One row of the consent card: a tick box and the label, toggled by a tap anywhere on it; with a viewer type, a
// small underlined "보기" that opens the document instead.
Item {
    id: row

    property bool checked: false
    property string label
    property string viewerType
    // The all-agree row is drawn semi-bold.
    property bool emphasised: false

    signal toggled(bool checked)
    signal viewRequested(string viewerType)

    implicitHeight: Math.max(44, labelText.implicitHeight + 16)

    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checked: checked
    Accessible.onPressAction: row.toggled(!row.checked)

    // A mouse area, not a tap handler: it takes the press for itself, so only the row under the pointer answers.
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggled(!row.checked)
    }

    Text {
        id: box
        objectName: "consentRowBox"
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        text: row.checked ? AppIcons.ticked : AppIcons.unticked
        font.family: AppIcons.family
        font.pixelSize: 22
        color: row.checked ? AppColors.accent : AppColors.textSecondary
    }
    Text {
        id: labelText
        objectName: "consentRowLabel"
        anchors.left: box.right
        anchors.leftMargin: 10
        anchors.right: view.visible ? view.left : parent.right
        anchors.rightMargin: view.visible ? 8 : 0
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.reweighted(AppTypography.bodyMedium, row.emphasised ? 600 : 400).font
        color: AppColors.textPrimary
    }
    Text {
        id: view
        objectName: "consentRowView"
        visible: row.viewerType !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "보기"
        font.family: AppTypography.caption.font.family
        font.pixelSize: AppTypography.caption.font.pixelSize
        font.underline: true
        color: AppColors.textSecondary

        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            cursorShape: Qt.PointingHandCursor
            onClicked: row.viewRequested(row.viewerType)
        }
    }
}
