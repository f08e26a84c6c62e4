pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The sheet "폴더 선택": every folder of the list, and a row that makes a new one. Closes with the chosen or new
// folder's id, or with none when dismissed.
AppBottomSheet {
    id: sheet

    title: "폴더 선택"
    isScrollControlled: true

    // One tappable row: an icon with its own label, then the text.
    component PickerRow: Item {
        id: row

        property string icon
        property string iconLabel
        property string label

        signal tapped

        width: parent ? parent.width : 0
        height: 52

        Accessible.role: Accessible.Button
        Accessible.name: label

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: hover.hovered ? AppColors.inputFill : "transparent"
        }
        Text {
            id: iconText
            objectName: "folderPickerRowIcon"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.icon
            font.family: AppIcons.family
            font.pixelSize: 20
            color: AppColors.textSecondary
            Accessible.name: row.iconLabel
        }
        Text {
            objectName: "folderPickerRowLabel"
            anchors.left: iconText.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppTypography.bodyMedium.font
            color: AppColors.textPrimary
        }
        HoverHandler {
            id: hover
        }
        AppTapHandler {
            onTapped: row.tapped()
        }
    }

    bodyItems: Column {
        id: body
        width: parent ? parent.width : 0

        FolderPickerSheetController {
            id: controller
            onChosen: folderId => sheet.closeWith(folderId === "" ? undefined : folderId)
        }

        ListDropBanner {
            width: body.width
            sites: ["folders"]
            retryHandler: function () {
                controller.refreshFolders();
            }
        }

        // At most half of the window high; longer lists scroll inside it.
        Flickable {
            objectName: "folderPickerList"
            width: body.width
            height: Math.min(rows.implicitHeight, sheet.parent ? sheet.parent.height / 2 : rows.implicitHeight)
            contentWidth: width
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Column {
                id: rows
                width: parent.width

                Repeater {
                    model: controller

                    PickerRow {
                        required property string folderId
                        required property string name
                        required property bool isDefault

                        objectName: "folderPickerRow"
                        icon: isDefault ? AppIcons.defaultFolder : AppIcons.folder
                        iconLabel: isDefault ? "강의함" : "폴더"
                        label: name
                        onTapped: controller.pick(folderId)
                    }
                }
            }
        }

        Rectangle {
            width: body.width
            height: 1
            color: AppColors.softBorder
        }

        PickerRow {
            objectName: "folderPickerCreate"
            icon: AppIcons.add
            iconLabel: "새 폴더"
            label: "새 폴더"
            onTapped: controller.createFolder()
        }
    }
}
