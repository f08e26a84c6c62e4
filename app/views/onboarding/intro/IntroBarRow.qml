import QtQuick
import Tavoni.App

// One bar of a chart: its label, the bar and its value. `grow` (0 to 1) scales the bar as it rises; `shown` is the
// value written beside it.
Item {
    id: row

    property string label
    property bool isOwn: false
    property real fill: 0
    property real grow: 1
    property real shown: 0
    property string unit
    // Writes the values as the charts do.
    property IntroMotionState intro: null

    readonly property real barSpace: Math.max(0, width - 96 - 12 - 12 - 64)

    objectName: "introBarRow"
    height: isOwn ? 26 : 20

    Text {
        width: 96
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        text: row.label
        textFormat: Text.PlainText
        font.family: AppTypography.label.font.family
        font.pixelSize: AppTypography.label.font.pixelSize
        font.weight: row.isOwn ? Font.Bold : Font.Normal
        color: row.isOwn ? AppColors.textPrimary : AppColors.textSecondary
    }

    Rectangle {
        objectName: "introBar"
        x: 96 + 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.barSpace * Math.max(0, Math.min(1, row.fill * row.grow))
        height: row.isOwn ? 26 : 20
        radius: 6
        color: row.isOwn ? AppColors.accent : AppColors.border
    }

    Text {
        objectName: "introBarValue"
        x: row.width - 64
        width: 64
        anchors.verticalCenter: parent.verticalCenter
        text: (row.intro ? row.intro.comma(row.shown) : String(Math.round(row.shown))) + row.unit
        textFormat: Text.PlainText
        font.family: AppTypography.label.font.family
        font.pixelSize: row.isOwn ? AppTypography.label.font.pixelSize + 3 : AppTypography.label.font.pixelSize
        font.weight: Font.ExtraBold
        color: row.isOwn ? AppColors.accent : AppColors.textSecondary
    }
}
