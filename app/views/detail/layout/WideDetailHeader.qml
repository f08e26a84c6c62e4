import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The wide detail screens' header: back, the title with its subtitle and folder chip while they fit, the side
// pane's button and the screen's menu.
Item {
    id: header

    property string title
    property string subtitle
    property string folderLabel
    // Without it the folder chip only shows where the lecture is.
    property bool folderTappable: false
    property bool paneOpen: true
    // The screen's menu button, at the right end.
    property Component trailing
    // The desktop's text scale; the optional texts need more room under a larger one.
    property real textScale: 1
    readonly property string shortcutHint: DetailBars.paneShortcutHint
    readonly property wideHeaderParts parts: DetailBars.headerParts(width, textScale)

    signal back
    signal folderTapped
    signal togglePane

    objectName: "wideDetailHeader"
    implicitHeight: 44

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 8
        spacing: 0

        MacWindowControlsGap {
            gap: 16
        }
        AppIconButton {
            objectName: "headerBack"
            icon: AppIcons.back
            iconSize: 24
            tooltip: "뒤로가기"
            tint: AppColors.textPrimary
            onClicked: header.back()
        }
        Item {
            implicitWidth: 4
        }
        Text {
            objectName: "headerTitle"
            Layout.fillWidth: true
            // Rounded up: the layout gives whole pixels, and a title a fraction wider than its share is elided.
            Layout.maximumWidth: Math.ceil(implicitWidth)
            Layout.minimumWidth: 0
            text: header.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 16
            font.weight: Font.Bold
            color: AppColors.textPrimary
        }
        Text {
            objectName: "headerSubtitle"
            visible: header.parts.subtitle
            Layout.leftMargin: 12
            text: header.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            font.pixelSize: 12
            color: AppColors.textSecondary
        }
        Rectangle {
            id: chip

            objectName: "headerFolderChip"
            Layout.leftMargin: 12
            implicitWidth: Math.min(180, chipRow.implicitWidth + 16)
            implicitHeight: chipRow.implicitHeight + 8
            radius: height / 2
            color: chipHover.hovered && header.folderTappable ? AppColors.inputFill : "transparent"
            border.width: 1
            border.color: AppColors.border

            Accessible.role: Accessible.Button
            Accessible.name: header.folderLabel

            Row {
                id: chipRow
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                spacing: 4

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppIcons.folder
                    font.family: AppIcons.family
                    font.pixelSize: 16
                    color: AppColors.textSecondary
                }
                Text {
                    objectName: "headerFolderLabel"
                    visible: header.parts.folderLabel
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 180 - 16 - 20)
                    text: header.folderLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: AppColors.textSecondary
                }
            }
            HoverHandler {
                id: chipHover
            }
            AppTapHandler {
                enabled: header.folderTappable
                onTapped: header.folderTapped()
            }
            AppToolTip {
                visible: chipHover.hovered && header.folderLabel !== ""
                text: header.folderLabel
            }
        }
        Item {
            Layout.fillWidth: true
        }
        AppIconButton {
            objectName: "headerPaneToggle"
            icon: header.paneOpen ? AppIcons.paneOpen : AppIcons.paneClosed
            tooltip: DetailBars.paneToggleTooltip(header.paneOpen)
            tint: header.paneOpen ? AppColors.accent : AppColors.textSecondary
            onClicked: header.togglePane()
        }
        Loader {
            sourceComponent: header.trailing
        }
    }
}
