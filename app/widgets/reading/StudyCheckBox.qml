import QtQuick
import Tavoni.App

// The tick box of a study check item, level with the first line of the bold reading text beside it at every
// reading size. A tap anywhere on it, the space after the box included, emits `tapped`.
Item {
    id: check

    property bool ticked: false

    signal tapped

    implicitWidth: lineBox.width + 8
    implicitHeight: lineBox.height

    Accessible.role: Accessible.CheckBox
    Accessible.checked: ticked
    Accessible.onPressAction: tapped()

    ReadingLineBox {
        id: lineBox
        width: 18

        Text {
            objectName: "studyCheckIcon"
            anchors.centerIn: parent
            // The glyph sits a little low in its line, where the eye expects a box beside Korean text.
            anchors.verticalCenterOffset: 2
            width: 18
            height: 18
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: check.ticked ? AppIcons.ticked : AppIcons.unticked
            font.family: AppIcons.family
            font.pixelSize: 18
            color: check.ticked ? AppColors.accent : AppColors.textSecondary
        }
    }

    AppTapHandler {
        onTapped: check.tapped()
    }
}
