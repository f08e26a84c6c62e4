import QtQuick
import Tavoni.App

// A menu row that fills grey while the pointer is over it (or the keyboard is on it). Without `hoverEnabled`
// the row shows alone.
Item {
    id: hoverRow

    default property alias row: holder.data
    property bool hoverEnabled: true
    // Set by the menu while the keyboard is on this row.
    property bool highlighted: false
    readonly property bool hovered: hover.hovered

    implicitHeight: hoverEnabled ? 28 : 0

    Rectangle {
        objectName: "menuRowFill"
        anchors.fill: parent
        visible: hoverRow.hoverEnabled
        radius: 4
        color: hoverRow.hovered || hoverRow.highlighted ? AppColors.inputFill : "transparent"
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.leftMargin: hoverRow.hoverEnabled ? 8 : 0
        anchors.rightMargin: hoverRow.hoverEnabled ? 8 : 0
    }

    HoverHandler {
        id: hover
        enabled: hoverRow.hoverEnabled
    }
}
