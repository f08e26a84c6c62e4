import QtQuick
import Tavoni.App

// One row of a settings card: an icon, the title, an optional trailing text and a chevron; a tap runs it.
Item {
    id: item

    required property string icon
    required property string title
    property string trailing
    property bool danger: false

    signal tapped

    width: parent ? parent.width : implicitWidth
    implicitHeight: 52
    Accessible.role: Accessible.Button
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        color: AppColors.accent
        opacity: pressArea.pressed ? 0.1 : pressArea.containsMouse ? 0.05 : 0
    }
    Text {
        id: glyph
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: item.icon
        font.family: AppIcons.family
        font.pixelSize: 20
        color: item.danger ? AppColors.danger : AppColors.textSecondary
    }
    Text {
        objectName: "settingsItemTitle"
        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: trailingText.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: item.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: AppTypography.reweighted(AppTypography.bodyMedium, 500).font
        color: item.danger ? AppColors.danger : AppColors.textPrimary
    }
    Text {
        id: trailingText
        objectName: "settingsItemTrailing"
        anchors.right: chevron.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: item.trailing
        textFormat: Text.PlainText
        font: AppTypography.caption.font
        color: AppColors.textSecondary
    }
    Text {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: AppIcons.chevronRight
        font.family: AppIcons.family
        font.pixelSize: 20
        color: AppColors.textHint
    }
    MouseArea {
        id: pressArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: item.tapped()
    }
}
