pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A paragraph, heading or list item of a Markdown text: its marker (heading bar, bullet or number) and its inline
// text, hung in by its indent and block quotes.
Item {
    id: block

    required property MarkdownBlockModel blocks
    required property textStyle baseStyle
    required property real readingFactor
    required property bool selectable
    required property string kind
    required property int headingLevel
    required property string headingRole
    required property bool headingBar
    required property string bullet
    required property bool hollow
    required property int number
    required property bool ownNumber
    required property real indent
    required property int quoteDepth
    // A subheading the kind of text hides takes no room.
    required property bool hidden
    required property real gapBelow
    required property bool endsText
    required property inlineText content

    readonly property bool isHeading: kind === "heading"
    readonly property textStyle style: isHeading ? ReadingTypography.scaledStyle(headingRole, readingFactor) : baseStyle
    // The height of the drawn first line; read again whenever the text lays out anew.
    readonly property real lineExtent: text.contentHeight > 0 ? text.positionToRectangle(0).height : style.size * 1.2
    // A taller line keeps its extra room under the text; half of it goes above instead, so a block's first line
    // sits as far from what is above as its last line from what is below.
    readonly property real halfLeading: style.hasLineHeight && style.lineHeight > 1
                                        ? lineMetrics.height * (style.lineHeight - 1) / 2 : 0
    readonly property real quoteInset: quoteDepth * 14
    readonly property real topSpace: isHeading ? 8 : 0
    // Spacing parts blocks from the next one: after the last, the host's own padding is all that lies below.
    readonly property real bottomSpace: endsText ? 0 : isHeading ? 8 : kind === "paragraph" ? 8
                                                  : kind === "bullet" ? gapBelow : 4

    visible: !hidden
    implicitHeight: hidden ? 0 : topSpace + Math.max(text.implicitHeight, markerColumn.implicitHeight) + bottomSpace

    Row {
        x: block.indent
        height: block.height
        spacing: 11

        Repeater {
            model: block.quoteDepth
            Rectangle {
                width: 3
                height: parent ? parent.height : 0
                color: AppColors.border
            }
        }
    }

    FontMetrics {
        id: lineMetrics
        font: block.style.font
    }

    Item {
        id: markerColumn
        x: block.indent + block.quoteInset + (block.kind === "numbered" && block.ownNumber ? 2 : 0)
        y: block.topSpace + block.halfLeading
        implicitWidth: block.headingBar ? 4 : block.kind === "bullet" ? bulletDot.width
                       : block.kind === "numbered" ? numberText.implicitWidth : 0
        implicitHeight: block.headingBar ? text.implicitHeight : 0
        width: implicitWidth

        // Spans the heading's lines with their leading above and below alike.
        Rectangle {
            visible: block.headingBar
            y: -block.halfLeading
            width: 4
            height: text.implicitHeight
            color: AppColors.accent
        }

        Rectangle {
            id: bulletDot
            visible: block.kind === "bullet"
            readonly property real diameter: 0.3 * (block.style.size > 0 ? block.style.size : 17)
            width: block.kind === "bullet" ? diameter : 0
            height: diameter
            radius: diameter / 2
            y: Math.max(0, (block.lineExtent - diameter) / 2)
            color: block.hollow ? "transparent" : block.style.color
            border.width: block.hollow ? 1 : 0
            border.color: block.style.color
        }

        Text {
            id: numberText
            visible: block.kind === "numbered"
            text: block.number + "."
            font: block.style.font
            color: block.style.color
            lineHeightMode: block.style.lineHeightMode
            lineHeight: block.style.qmlLineHeight
        }
    }

    KeepAllRichText {
        id: text
        objectName: "markdownText"
        readonly property real gap: block.headingBar || block.kind === "bullet" ? 8 : block.kind === "numbered" ? 6 : 0
        x: markerColumn.x + markerColumn.width + gap
        y: block.topSpace + block.halfLeading
        width: Math.max(0, block.width - x)
        content: block.content
        // The text was joined when it was prepared.
        joined: false
        selectable: block.selectable
        font: block.style.font
        color: block.style.color
        lineHeight: block.style.hasLineHeight ? block.style.lineHeight : 0
        onLinkActivated: link => block.blocks.activateLink(link)
    }
}
