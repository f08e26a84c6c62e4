pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A table of a Markdown text. Fitted tables take the width; scrolling ones keep their columns' widths and move
// sideways when wider than the space.
Item {
    id: table

    required property MarkdownBlockModel blocks
    required property textStyle baseStyle
    required property bool selectable
    required property var tableRows
    required property var columnAlignments
    // The row of this table in the block model.
    required property int index

    readonly property textStyle cellStyle: ReadingTypography.tableCell(baseStyle)
    readonly property var widths: blocks.tableColumnWidths(index, cellStyle.font, width)
    readonly property real gridWidth: {
        let sum = 0
        for (let column = 0; column < widths.length; ++column)
            sum += widths[column]
        return sum
    }

    implicitHeight: scroller.height + 16

    Flickable {
        id: scroller
        objectName: "markdownTableScroller"
        y: 8
        width: table.width
        height: grid.height
        contentWidth: table.gridWidth
        contentHeight: grid.height
        flickableDirection: Flickable.HorizontalFlick
        interactive: contentWidth > width
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: grid
            spacing: -1

            Repeater {
                model: table.tableRows

                Row {
                    id: tableRow
                    required property var modelData
                    spacing: -1

                    Repeater {
                        model: tableRow.modelData.cells

                        Item {
                            id: cell
                            required property int index
                            required property var modelData
                            width: table.widths[index] ?? 0
                            implicitHeight: cellText.implicitHeight + 12

                            Rectangle {
                                width: parent.width
                                height: tableRow.height
                                color: tableRow.modelData.header ? "#F2F2F2" : "transparent"
                                border.width: 1
                                border.color: "#E6E6E6"
                            }

                            KeepAllRichText {
                                id: cellText
                                objectName: "markdownText"
                                x: 8
                                y: 6
                                width: Math.max(0, cell.width - 16)
                                content: cell.modelData
                                joined: false
                                selectable: table.selectable
                                font: table.cellStyle.font
                                color: table.cellStyle.color
                                lineHeight: table.cellStyle.hasLineHeight ? table.cellStyle.lineHeight : 0
                                horizontalAlignment: {
                                    const alignment = table.columnAlignments[cell.index] ?? Qt.AlignLeft
                                    return alignment & Qt.AlignHCenter ? TextEdit.AlignHCenter
                                         : alignment & Qt.AlignRight ? TextEdit.AlignRight : TextEdit.AlignLeft
                                }
                                onLinkActivated: link => table.blocks.activateLink(link)
                            }
                        }
                    }
                }
            }
        }
    }
}
