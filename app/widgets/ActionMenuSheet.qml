pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The action menu on narrow layouts: its entries as the rows of a bottom sheet. Closes with the chosen entry's
// index, or with none when dismissed.
AppBottomSheet {
    id: sheet

    // Objects with `icon`, `label`, `destructive`, `dividerBefore`, `hasState`, `selected`, `detail`, `disabled` and
    // `subtitle`.
    property var entries: []
    // A small grey text above the rows, such as the question a choice is for.
    property string lead

    bodyItems: Column {
        width: parent ? parent.width : 0

        Text {
            objectName: "sheetLead"
            visible: sheet.lead !== ""
            width: parent.width
            bottomPadding: 8
            text: sheet.lead
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }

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
                    id: entryRow

                    readonly property bool disabled: entryBlock.modelData.disabled ?? false
                    readonly property string subtitle: entryBlock.modelData.subtitle ?? ""

                    objectName: "sheetEntry" + entryBlock.index
                    width: parent.width
                    height: subtitle === "" ? 48 : 60
                    enabled: !disabled

                    Accessible.role: Accessible.MenuItem
                    Accessible.name: entryBlock.modelData.label
                    Accessible.description: subtitle

                    Text {
                        id: icon
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: entryBlock.modelData.icon
                        font.family: AppIcons.family
                        font.pixelSize: 18
                        color: entryRow.disabled ? AppColors.textHint
                               : entryBlock.modelData.destructive ? AppColors.danger : AppColors.textSecondary
                        Accessible.name: entryBlock.modelData.label
                    }
                    Text {
                        id: label
                        objectName: "sheetEntryLabel"
                        anchors.left: icon.right
                        anchors.leftMargin: 16
                        anchors.right: detail.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.verticalCenterOffset: entryRow.subtitle === "" ? 0 : -9
                        text: entryBlock.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: AppTypography.bodyMedium.font.family
                        font.pixelSize: AppTypography.bodyMedium.font.pixelSize
                        // The chosen one of a set of states stands out.
                        font.weight: entryBlock.modelData.selected ? Font.DemiBold : AppTypography.bodyMedium.font.weight
                        color: entryRow.disabled ? AppColors.textHint
                               : entryBlock.modelData.destructive ? AppColors.danger
                               : entryBlock.modelData.selected ? AppColors.accent : AppColors.textPrimary
                    }
                    Text {
                        objectName: "sheetEntrySubtitle"
                        visible: entryRow.subtitle !== ""
                        anchors.left: label.left
                        anchors.right: label.right
                        anchors.top: label.bottom
                        anchors.topMargin: 2
                        text: entryRow.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppTypography.caption.font
                        color: AppColors.textHint
                    }
                    Text {
                        id: detail
                        objectName: "sheetEntryDetail"
                        anchors.right: mark.left
                        anchors.rightMargin: text === "" ? 0 : 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: entryBlock.modelData.detail ?? ""
                        textFormat: Text.PlainText
                        font: AppTypography.caption.font
                        color: AppColors.textSecondary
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
                    AppTapHandler {
                        onTapped: sheet.closeWith(entryBlock.index)
                    }
                }
            }
        }
    }
}
