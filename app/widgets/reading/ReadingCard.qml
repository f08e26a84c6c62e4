import QtQuick
import Tavoni.App

// The white card of a note section or a book block. It takes the width it is given and stacks its content in a
// column; in the reading column of a detail screen its sides are roomier than elsewhere.
Item {
    id: card

    // The content, top to bottom; give each piece `width: parent.width` to fill the card.
    default property alias content: column.data
    // Drawn over the card's surface and under its content, in the surface's box (a tint, for example).
    property alias underlay: underlayHolder.data
    // Space outside the card.
    property real topMargin: 0
    property real bottomMargin: 0
    property real leftMargin: 0
    property real rightMargin: 0
    readonly property real sideInset: ReadingMetrics.cardSideInset(WideReadingScope.inside)
    // Space inside the card around its content.
    property real leftPadding: sideInset
    property real rightPadding: sideInset
    property real topPadding: ReadingMetrics.cardVerticalInset()
    property real bottomPadding: ReadingMetrics.cardVerticalInset()
    // The width the content has, for pieces made before they join the column (a Repeater's).
    readonly property real contentWidth: column.width

    implicitWidth: leftMargin + leftPadding + column.implicitWidth + rightPadding + rightMargin
    implicitHeight: topMargin + topPadding + column.height + bottomPadding + bottomMargin

    Rectangle {
        objectName: "readingCardSurface"
        x: card.leftMargin
        y: card.topMargin
        width: card.width - card.leftMargin - card.rightMargin
        height: card.height - card.topMargin - card.bottomMargin
        color: AppColors.surface
        border.width: 1
        border.color: AppColors.border
        radius: 10

        Item {
            id: underlayHolder
            anchors.fill: parent
        }

        Column {
            id: column
            objectName: "readingCardContent"
            x: card.leftPadding
            y: card.topPadding
            width: parent.width - card.leftPadding - card.rightPadding
        }
    }
}
