import QtQuick
import Tavoni.App

// Holds the trailing tools of a heading (play from here, copy) centred on the heading's first line: a box `size`
// px high, scaled with the text, moved down so that its middle meets the middle of the line.
Item {
    id: trailing

    // The role of the heading beside it.
    property string role: "subheading"
    // The box's height before the reader's chosen size applies.
    property real size: 18
    // The tools, centred in the box.
    default property Item content

    implicitWidth: content ? content.implicitWidth : 0
    implicitHeight: box.y + box.height

    onContentChanged: {
        if (content) {
            content.parent = box;
            content.anchors.centerIn = box;
        }
    }

    Item {
        id: box
        objectName: "firstLineBox"
        y: ReadingMetrics.firstLineBoxTop(trailing.role, trailing.size, ReadingScaleStore.factor)
        width: trailing.width
        height: ReadingMetrics.firstLineBoxHeight(trailing.role, trailing.size, ReadingScaleStore.factor)
    }
}
