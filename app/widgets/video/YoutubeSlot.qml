import QtQuick
import Tavoni.App

// The video slot. Inside a wide reading scope it centres its player and keeps it no wider than the reading column;
// elsewhere the player has the slot's whole width. Give the player `anchors.fill: parent`.
Item {
    id: slot

    // The player.
    default property alias content: holder.data
    readonly property real playerWidth: WideReadingScope.inside ? Math.min(width, WideReadingScope.maxWidth) : width

    Item {
        id: holder
        objectName: "youtubeSlotHolder"
        x: (slot.width - width) / 2
        width: slot.playerWidth
        height: slot.height
    }
}
