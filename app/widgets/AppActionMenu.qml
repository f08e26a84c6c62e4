pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Tavoni.App

// The compact popup of the action menu, placed by its opener. Closes with the chosen entry's index, or with
// none when dismissed; the keyboard moves through it as through any menu.
T.Menu {
    id: menu

    // Objects with `icon`, `label`, `destructive`, `dividerBefore`, `hasState` and `selected`.
    property var entries: []

    signal finished(var value)

    property var closedWith: undefined
    function closeWith(value) {
        closedWith = value;
        close();
    }
    onClosed: finished(closedWith)

    // The popup keeps 8 px clear of the window's edges.
    margins: 8
    topPadding: 5
    bottomPadding: 5
    implicitWidth: Math.max(AppMenuStyle.minimumWidth, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: AppMotion.reduced ? 0 : 150
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: AppMotion.reduced ? 0 : 100
        }
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        implicitWidth: {
            let widest = 0;
            for (let i = 0; i < count; ++i) {
                const item = menu.itemAt(i);
                if (item)
                    widest = Math.max(widest, item.implicitWidth);
            }
            return widest;
        }
        model: menu.contentModel
        interactive: false
        clip: true
        currentIndex: menu.currentIndex
    }

    background: Item {
        RectangularGlow {
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -2
            glowRadius: 8
            cornerRadius: AppMenuStyle.radius + glowRadius
            color: AppColors.withOpacity(AppMenuStyle.shadowColor, 0.5)
        }
        Rectangle {
            anchors.fill: parent
            radius: AppMenuStyle.radius
            color: AppColors.surface
            border.width: AppMenuStyle.borderWidth
            border.color: AppMenuStyle.borderColor
        }
    }

    Component {
        id: divider

        T.MenuSeparator {
            objectName: "menuDivider"
            implicitHeight: 9
            contentItem: Rectangle {
                implicitHeight: 1
                color: AppColors.softBorder
            }
            verticalPadding: 4
        }
    }

    Component {
        id: row

        T.MenuItem {
            id: item

            required property var entry
            required property int entryIndex

            objectName: "menuEntry" + entryIndex
            text: entry.label
            implicitHeight: AppMenuStyle.rowHeight
            // Icon, gap, label, and for an on/off entry the gap and the mark, inside the row's 8 px insets.
            implicitWidth: 8 + 14 + 8 + labelText.implicitWidth + (entry.hasState ? 8 + 8 + 13 : 0) + 8
            padding: 0
            enabled: !(entry.disabled ?? false)
            onClicked: menu.closedWith = entryIndex
            // Declared below rather than in place, so the label keeps an id the row's width can read.
            contentItem: rowContent

            AppMenuRowHover {
                id: rowContent
                highlighted: item.highlighted

                Row {
                    height: parent.height
                    spacing: 8

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: item.entry.icon
                        font.family: AppIcons.family
                        font.pixelSize: 14
                        color: !item.enabled ? AppColors.textHint
                               : item.entry.destructive ? AppColors.danger : AppColors.textSecondary
                        Accessible.name: item.entry.label
                    }
                    Text {
                        id: labelText
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, item.width - 16 - 14 - 8 - (item.entry.hasState ? 16 + 13 : 0))
                        text: item.entry.label
                        textFormat: Text.PlainText
                        font: AppTypography.reweighted(AppTypography.smallLabel, 400).font
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        color: !item.enabled ? AppColors.textHint
                               : item.entry.destructive ? AppColors.danger : AppColors.textPrimary
                    }
                }

                CheckMark {
                    visible: item.entry.hasState
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    selected: item.entry.selected
                    size: 13
                }
            }
        }
    }

    Component.onCompleted: {
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].dividerBefore)
                menu.addItem(divider.createObject(menu.contentItem));
            menu.addItem(row.createObject(menu.contentItem, {
                "entry": entries[i],
                "entryIndex": i
            }));
        }
    }
}
