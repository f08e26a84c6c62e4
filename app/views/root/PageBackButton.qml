import QtQuick
import Tavoni.App
import Tavoni.Platform

// The way back from a page laid over another, in its top left corner; a page that started the stack has nowhere
// to go back to and shows none.
AppIconButton {
    id: button
    objectName: "pageBack"

    required property RoutePage route

    x: 16
    y: 8
    visible: route !== null && route.pushed
    icon: AppIcons.back
    iconSize: 24
    minimumSize: 44
    tooltip: "뒤로가기"
    tint: AppColors.textPrimary
    onClicked: button.route.router.back()
}
