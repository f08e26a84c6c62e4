import QtQuick
import Tavoni.App

// One pill of the folder row: tinted with the accent colour when chosen, bare grey text for the create action,
// light grey otherwise.
Rectangle {
    id: chip

    property string label
    property bool selected: false
    // The create chip.
    property bool isAction: false

    signal tapped

    implicitWidth: text.implicitWidth + 24
    implicitHeight: 32
    radius: height / 2
    opacity: enabled ? 1 : 0.5
    color: isAction ? "transparent" : selected ? AppColors.withOpacity(AppColors.accent, 0.12) : AppColors.surfaceMuted
    border.width: selected || isAction ? 1 : 0
    border.color: selected ? AppColors.accent : AppColors.border

    Accessible.role: Accessible.Button
    Accessible.name: label

    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        textFormat: Text.PlainText
        font: AppTypography.label.font
        color: chip.selected ? AppColors.accent : chip.isAction ? AppColors.textSecondary : AppColors.textPrimary
    }

    // A mouse area, not a tap handler: inside the row's flickable, a tap handler's tap left the pointer's next
    // press to the row under a real X server, so the form's button lost the click that followed a chip.
    MouseArea {
        anchors.fill: parent
        enabled: chip.enabled
        onClicked: chip.tapped()

        AppFocusRing {
            onActivated: chip.tapped()
        }
    }
}
