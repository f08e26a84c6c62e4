import QtQuick
import Tavoni.App

// The brand row above the wide layout's sidebar: room for the window controls, the app icon and the name. The
// whole row is the window's drag area.
MacWindowDragArea {
    id: brand

    implicitWidth: 260

    Rectangle {
        anchors.fill: parent
        color: AppColors.surface

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            MacWindowControlsGap {
                gap: 24
            }
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                sourceSize.width: 48
                sourceSize.height: 48
                source: "qrc:/tavoni/branding/app_icon.svg"
            }
            Text {
                objectName: "brandName"
                anchors.verticalCenter: parent.verticalCenter
                text: "Tavoni"
                font: AppTypography.reweighted(AppTypography.titleMedium, 700).font
                color: AppColors.textPrimary
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.border
        }
    }
}
