pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The folder row of a form that starts a lecture: the create chip, then one chip per folder. The form owns the
// choice: it hands it in as `selectedFolderId` and takes each new one from `chosen` (empty for the default folder).
Column {
    id: picker

    property string selectedFolderId

    signal chosen(string folderId)

    spacing: 8

    FolderChipPickerController {
        id: controller
        selectedFolderId: picker.selectedFolderId
        onChosen: folderId => picker.chosen(folderId)
    }

    ListDropBanner {
        width: picker.width
        sites: ["folders"]
        retryHandler: function () {
            controller.refreshFolders();
        }
    }

    Text {
        text: "폴더"
        font.pixelSize: AppTypography.label.font.pixelSize
        font.family: AppTypography.label.font.family
        font.weight: Font.DemiBold
        color: AppColors.textPrimary
    }

    Flickable {
        width: picker.width
        height: chips.implicitHeight
        contentWidth: chips.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chips
            spacing: 8

            FolderChip {
                objectName: "createFolderChip"
                label: controller.createLabel
                isAction: true
                enabled: controller.canCreate
                onTapped: controller.createFolder()
            }

            Repeater {
                model: controller
                delegate: FolderChip {
                    id: chip
                    required property var model
                    objectName: "folderChip"
                    label: chip.model.label
                    selected: chip.model.selected
                    onTapped: controller.tapFolder(chip.model.folderId)
                }
            }
        }
    }
}
