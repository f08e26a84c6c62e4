import QtQuick
import Qt5Compat.GraphicalEffects
import Tavoni.App

// The card container: a white surface with a soft border and a faint shadow around its content. A tappable card
// tints green under the pointer and while pressed.
Item {
    id: card

    default property alias content: holder.data
    property real contentInset: 16
    // Undefined means white.
    property var fillColor: undefined
    property real radius: 10
    // The card reacts to taps and emits `tapped`.
    property bool tappable: false

    signal tapped

    implicitWidth: holder.childrenRect.width + 2 * contentInset
    implicitHeight: holder.childrenRect.height + 2 * contentInset

    RectangularGlow {
        anchors.fill: surface
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        glowRadius: 10
        spread: 0
        cornerRadius: card.radius + glowRadius
        color: AppColors.cardShadow
    }

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: card.fillColor === undefined ? AppColors.surface : card.fillColor
        border.width: 1
        border.color: AppColors.softBorder
    }

    Rectangle {
        objectName: "cardInk"
        anchors.fill: parent
        radius: card.radius
        visible: card.tappable
        color: tap.pressed ? AppColors.withOpacity(AppColors.accent, 0.1)
                           : hover.hovered ? AppColors.withOpacity(AppColors.accent, 0.05) : "transparent"

        Behavior on color {
            ColorAnimation {
                duration: 200
            }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: card.contentInset
    }

    HoverHandler {
        id: hover
        enabled: card.tappable
    }
    AppTapHandler {
        id: tap
        enabled: card.tappable
        focusRadius: card.radius
        onTapped: card.tapped()
    }
}
