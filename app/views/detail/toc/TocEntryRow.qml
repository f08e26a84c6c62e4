import QtQuick
import Tavoni.App

// One row of the table of contents: a major in bold (its start beside it when it has no subsections), or a
// subsection indented in grey with its start. A dimmed row shows at 0.4 and takes no tap.
Item {
    id: row

    required property int index
    required property bool isMajor
    required property string label
    required property string time
    required property bool reachable
    // The entry's last row leaves a gap below it.
    required property bool endsEntry

    signal tapped(int row)

    objectName: isMajor ? "tocMajorRow" : "tocSubsectionRow"
    implicitHeight: content.y + content.height + 4 + (endsEntry ? 8 : 0)
    opacity: reachable ? 1 : 0.4

    Rectangle {
        objectName: "tocRowInk"
        anchors.fill: parent
        anchors.bottomMargin: row.endsEntry ? 8 : 0
        color: tap.pressed ? AppColors.withOpacity(AppColors.accent, 0.1)
                           : hover.hovered && row.reachable ? AppColors.inputFill : "transparent"
    }

    Row {
        id: content
        x: row.isMajor ? 16 : 32
        y: row.isMajor ? 8 : 4
        width: row.width - x - 16
        spacing: 8

        KeepAllText {
            id: title
            objectName: "tocRowTitle"
            width: Math.min(implicitWidth, content.width - (stamp.visible ? stamp.width + content.spacing : 0))
            plainText: row.label
            color: row.isMajor ? AppColors.textPrimary : AppColors.textSecondary
            font.pixelSize: row.isMajor ? 14 : 12
            font.bold: row.isMajor
        }
        Text {
            id: stamp
            objectName: "tocRowTime"
            anchors.baseline: title.baseline
            visible: row.time !== ""
            text: row.time
            color: AppColors.textSecondary
            font.pixelSize: 10
        }
    }

    HoverHandler {
        id: hover
        enabled: row.reachable
    }
    AppTapHandler {
        id: tap
        enabled: row.reachable
        onTapped: row.tapped(row.index)
    }
}
