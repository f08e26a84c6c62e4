import QtQuick
import Tavoni.App

// The status pill of a lecture row: its label in the variant's colour on a faint fill of the same colour.
Rectangle {
    id: badge

    required property string label
    property int variant: AppStatusBadgeVariant.Primary
    property real fontSize: 11

    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 8
    radius: 8
    color: AppStatusBadgeStyle.fill(variant)

    Text {
        id: text
        objectName: "badgeLabel"
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        font.family: AppTypography.smallLabel.family
        font.pixelSize: badge.fontSize
        font.weight: 600
        color: AppStatusBadgeStyle.label(badge.variant)
    }
}
