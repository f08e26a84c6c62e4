pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The action menu on narrow layouts: its entries as the rows of a bottom sheet. Closes with the chosen entry's
// index, or with none when dismissed.
AppBottomSheet {
    id: sheet

    // Objects with `icon`, `label`, `destructive`, `dividerBefore`, `hasState` and `selected`.
    property var entries: []

    bodyItems: Column {
        width: parent ? parent.width : 0

        Repeater {
            model: sheet.entries

            Column {
                id: entryBlock

                required property var modelData
                required property int index

                width: parent.width

                Rectangle {
                    visible: entryBlock.modelData.dividerBefore
                    width: parent.width
                    height: 1
                    color: AppColors.softBorder
                }

                Item {
                    objectName: "sheetEntry" + entryBlock.index
                    width: parent.width
                    height: 48

                    Accessible.role: Accessible.MenuItem
                    Accessible.name: entryBlock.modelData.label

                    Text {
                        id: icon
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: entryBlock.modelData.icon
                        font.family: AppIcons.family
                        font.pixelSize: 18
                        color: entryBlock.modelData.destructive ? AppColors.danger : AppColors.textSecondary
                        Accessible.name: entryBlock.modelData.label
                    }
                    Text {
                        objectName: "sheetEntryLabel"
                        anchors.left: icon.right
                        anchors.leftMargin: 16
                        anchors.right: mark.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: entryBlock.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppTypography.bodyMedium.font
                        color: entryBlock.modelData.destructive ? AppColors.danger : AppColors.textPrimary
                    }
                    CheckMark {
                        id: mark
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: entryBlock.modelData.hasState ? implicitWidth : 0
                        visible: entryBlock.modelData.hasState
                        selected: entryBlock.modelData.selected
                        size: 18
                    }
                    TapHandler {
                        onTapped: sheet.closeWith(entryBlock.index)
                    }
                }
            }
        }
    }
}
