import QtQuick
import Tavoni.App

// The card of one trash row: the row's texts in a column filling the width, then its restore and delete buttons.
AppCard {
    id: card

    default property alias texts: column.data

    signal restore
    signal remove

    implicitHeight: Math.max(column.implicitHeight, 34) + 2 * contentInset

    Item {
        width: card.width - 2 * card.contentInset
        height: Math.max(column.implicitHeight, 34)

        Column {
            id: column
            width: parent.width - 16 - buttons.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            TrashActionButton {
                objectName: "trashRestore"
                icon: "\ue929"
                tint: "#10B981"
                tooltip: "복원"
                onTapped: card.restore()
            }
            TrashActionButton {
                objectName: "trashDelete"
                icon: AppIcons.trash
                tint: "#EF4444"
                tooltip: "영구 삭제"
                onTapped: card.remove()
            }
        }
    }
}
