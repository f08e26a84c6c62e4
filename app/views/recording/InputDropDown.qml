pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Tavoni.App

// A drop-down in the look of the app's text fields: a filled frame with the chosen entry, or the hint while none
// is chosen, over a list of the entries. Entries are names the app does not control (window titles, device
// names), so they are only ever shown as plain text. The owner keeps the choice: it binds `currentIndex` and
// answers `activated`.
T.ComboBox {
    id: control

    property string hint
    // Entries are named `entryName` followed by their index, for finding them.
    property string entryName: "entry"

    textRole: "display"
    implicitWidth: 240
    implicitHeight: 48
    leftPadding: 16
    rightPadding: 44
    font: AppTypography.bodyMedium.font

    contentItem: Text {
        objectName: control.objectName + "Text"
        text: control.currentIndex < 0 ? control.hint : control.displayText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font: control.font
        color: control.currentIndex < 0 ? AppColors.textHint : AppTypography.bodyMedium.color
    }

    indicator: Text {
        x: control.width - width - 14
        y: (control.height - height) / 2
        text: control.popup.visible ? AppIcons.expanded : AppIcons.collapsed
        font.family: AppIcons.family
        font.pixelSize: 22
        color: AppColors.textSecondary
    }

    background: Rectangle {
        radius: 10
        color: AppColors.inputFill
        border.color: control.visualFocus || control.popup.visible ? AppColors.accent : AppColors.border
        border.width: control.visualFocus || control.popup.visible ? 1.5 : 1
    }

    delegate: T.ItemDelegate {
        id: entry

        required property int index
        // The entry's roles; its "display" is the text (the button's own `display` is taken).
        required property var model

        objectName: control.entryName + index
        width: ListView.view ? ListView.view.width : control.width
        implicitHeight: 44
        leftPadding: 16
        rightPadding: 16
        highlighted: control.highlightedIndex === index

        contentItem: Text {
            text: entry.model.display
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font: AppTypography.bodyMedium.font
            color: entry.index === control.currentIndex ? AppColors.accent : AppTypography.bodyMedium.color
        }
        background: Rectangle {
            color: entry.highlighted || entry.hovered ? AppColors.surfaceMuted : "transparent"
        }
    }

    popup: T.Popup {
        y: control.height + 4
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 264)
        topPadding: 6
        bottomPadding: 6

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
        }

        background: Item {
            RectangularGlow {
                anchors.fill: parent
                anchors.topMargin: 2
                anchors.bottomMargin: -2
                glowRadius: 8
                cornerRadius: 12 + glowRadius
                color: AppColors.withOpacity("black", 0.10)
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: AppColors.surface
                border.color: AppColors.softBorder
            }
        }
    }
}
