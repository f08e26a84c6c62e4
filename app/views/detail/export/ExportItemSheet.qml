pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// "무엇을 내보낼까요?": one row per export item. A row whose data is not there yet is greyed with the reason at its
// right and cannot be tapped; rows change while the sheet is open. Closes with the tapped row's index, or with none
// when dismissed.
AppBottomSheet {
    id: sheet

    // The sheet's ExportItemsModel.
    required property var model

    title: "무엇을 내보낼까요?"

    bodyItems: Column {
        width: parent ? parent.width : 0

        Repeater {
            model: sheet.model

            Item {
                id: row

                required property int index
                required property string icon
                required property string label
                required property string stateLabel
                // The row's roles as one object: its "enabled" role would clash with the item's own property.
                required property var model
                readonly property bool ready: row.model.enabled

                objectName: "exportItem" + index
                width: parent.width
                height: 52
                opacity: row.ready ? 1 : 0.6

                Accessible.role: Accessible.MenuItem
                Accessible.name: row.label

                Text {
                    id: glyph
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.icon
                    font.family: AppIcons.family
                    font.pixelSize: 20
                    color: AppColors.textSecondary
                }
                Text {
                    id: name
                    objectName: "exportItemLabel"
                    anchors.left: glyph.right
                    anchors.leftMargin: 16
                    anchors.right: reason.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: AppTypography.bodyMedium.font
                    color: AppColors.textPrimary
                }
                Text {
                    id: reason
                    objectName: "exportItemState"
                    anchors.right: parent.right
                    // On the label's line: its taller line box would sit it higher when centred.
                    anchors.baseline: name.baseline
                    visible: !row.ready
                    width: visible ? implicitWidth : 0
                    text: row.stateLabel
                    textFormat: Text.PlainText
                    font: AppTypography.caption.font
                    lineHeight: 1.4
                    color: "#9E9E9E"
                }
                // A MouseArea rather than a TapHandler: inside the sheet's Flickable a TapHandler can lose the press.
                MouseArea {
                    anchors.fill: parent
                    enabled: row.ready
                    cursorShape: row.ready ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: sheet.closeWith(row.index)
                }
            }
        }

        Item {
            width: parent.width
            height: 8
        }
    }
}
