import QtQuick
import Tavoni.App

// One entry of the sidebar: icon, label cut to one line, and a count pill at the end. A selected entry is tinted
// and drawn in the accent colour.
Item {
    id: entry

    // A glyph of the icon font.
    property string icon
    property string label
    // Empty for no pill.
    property string badge
    property bool selected: false

    signal tapped
    signal longPressed

    implicitWidth: 260
    implicitHeight: 40

    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 8
        color: entry.selected ? AppColors.withOpacity(AppColors.accent, 0.1)
                              : hover.hovered ? AppColors.inputFill : "transparent"
    }

    Text {
        id: iconText
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        text: entry.icon
        font.family: AppIcons.family
        font.pixelSize: 18
        color: entry.selected ? AppColors.accent : AppColors.textSecondary
    }

    Text {
        objectName: "sidebarRowLabel"
        anchors.left: iconText.right
        anchors.leftMargin: 12
        anchors.right: pill.visible ? pill.left : parent.right
        anchors.rightMargin: pill.visible ? 8 : 20
        anchors.verticalCenter: parent.verticalCenter
        text: entry.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: AppTypography.reweighted(AppTypography.bodyMedium, entry.selected ? 600 : 400).font
        color: entry.selected ? AppColors.accent : AppColors.textPrimary
    }

    Rectangle {
        id: pill
        objectName: "sidebarRowBadge"
        visible: entry.badge !== ""
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(20, badgeText.implicitWidth + 12)
        height: 18
        radius: 9
        color: entry.selected ? AppColors.withOpacity(AppColors.accent, 0.15) : AppColors.inputFill

        Text {
            id: badgeText
            anchors.centerIn: parent
            text: entry.badge
            font.family: AppTypography.micro.family
            font.pixelSize: 10
            font.weight: 700
            color: entry.selected ? AppColors.accent : AppColors.textSecondary
        }
    }

    HoverHandler {
        id: hover
    }
    AppTapHandler {
        onTapped: entry.tapped()
        onLongPressed: entry.longPressed()
    }
    // On the desktop a right click asks for the same actions as a long press.
    TapHandler {
        acceptedButtons: Qt.RightButton
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: entry.longPressed()
    }
}
