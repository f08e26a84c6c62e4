import QtQuick
import Tavoni.App

// The video's place on a phone layout, between the header and the pill bar. Scrolling and folding shrink the area
// while the slot keeps its full size at the area's bottom edge, so the video is cut away from the top.
Rectangle {
    id: area

    required property YoutubeSlotController slot
    // Where the screen puts the player.
    readonly property Item host: holder

    objectName: "youtubePhoneArea"
    visible: slot.present
    height: slot.present ? slot.visibleHeight : 0
    color: "black"
    clip: true

    Item {
        id: holder
        objectName: "youtubePhoneHost"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: area.slot.slotWidth
        height: area.slot.slotHeight
    }
}
