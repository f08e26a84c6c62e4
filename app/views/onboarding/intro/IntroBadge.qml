import QtQuick
import Tavoni.App

// The claim of a chart scene on a pill in the accent colour.
Rectangle {
    id: badge

    property string text

    objectName: "introBadge"
    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 12
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Qt.rgba(AppColors.accent.r, AppColors.accent.g, AppColors.accent.b, 0.12)

    Text {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        font.family: AppTypography.label.font.family
        font.pixelSize: AppTypography.label.font.pixelSize
        font.weight: Font.ExtraBold
        color: AppColors.accent
    }
}
