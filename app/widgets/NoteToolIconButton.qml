import QtQuick
import Tavoni.App

// A small tool button of a note: a 16 px grey icon in a 32 × 40 box, with a tooltip.
Item {
    id: button

    // A glyph of the icon font.
    required property string icon
    property string tooltip
    // Off while something the button opened lies where the hint would show.
    property bool showsTooltip: true

    signal clicked

    implicitWidth: 32
    implicitHeight: 40

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: clicked()

    Text {
        anchors.centerIn: parent
        // The edit pencil sits a pixel high in its box; every other icon is centred as it is.
        anchors.verticalCenterOffset: button.icon === AppIcons.edit ? -1 : 0
        text: button.icon
        font.family: AppIcons.family
        font.pixelSize: 16
        color: AppColors.textSecondary
    }

    HoverHandler {
        id: hover
    }
    AppTapHandler {
        onTapped: button.clicked()
    }

    AppToolTip {
        objectName: "toolTip"
        visible: hover.hovered && button.tooltip !== "" && button.showsTooltip
        text: button.tooltip
    }
}
