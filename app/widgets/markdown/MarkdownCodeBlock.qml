import QtQuick
import Tavoni.App

// A code block of a Markdown text: its source in the monospace face, without colours.
Item {
    id: block

    required property string code
    required property textStyle baseStyle
    required property real indent
    required property bool selectable

    implicitHeight: box.height + 8

    Rectangle {
        id: box
        x: block.indent
        y: 4
        width: Math.max(0, block.width - block.indent)
        height: source.implicitHeight + 16
        radius: 6
        color: "#F6F6F6"
        border.width: 1
        border.color: AppColors.border

        KeepAllSelectionArea {
            id: source
            x: 10
            y: 8
            width: parent.width - 20
            // Code keeps every character as written: no joiners.
            text: block.code.replace(/\n$/, "")
            plainText: text
            selectByMouse: block.selectable
            font.family: "monospace"
            font.pixelSize: Math.max(11, block.baseStyle.size - 2)
            color: block.baseStyle.color
        }
    }
}
