import QtQuick
import Tavoni.App

// The on/off mark of a menu entry. Off, it is invisible but keeps its room, so labels stay aligned.
Text {
    property bool selected: false
    property real size: 13

    text: AppIcons.check
    font.family: AppIcons.family
    font.pixelSize: size
    color: selected ? AppColors.textPrimary : "transparent"
    Accessible.role: Accessible.CheckBox
    Accessible.name: selected ? "켜짐" : "꺼짐"
}
