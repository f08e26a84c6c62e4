pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Tavoni.App
import Tavoni.Platform

// The sort button of the dashboard header and its menu below it: each order with a check mark on the current one.
// Choosing one applies and remembers it.
NoteToolIconButton {
    id: sortButton
    objectName: "sortButton"

    // The orders, a model with one `lectureSortEntry` per row under the role `entry`.
    property var entries: null

    icon: AppIcons.sort
    tooltip: "정렬"
    // The hint would lie over the menu's first order.
    showsTooltip: !menu.visible
    onClicked: menu.open()

    ProviderHandle {
        id: sort
        provider: "lectureSort"
    }
    readonly property LectureSortNotifier sortNotifier: sort.notifier as LectureSortNotifier

    T.Popup {
        id: menu
        objectName: "sortMenu"
        // The button sits at the window's right end: the menu hangs from its right edge, kept inside the window.
        x: sortButton.width - width
        y: sortButton.height
        margins: 8
        padding: 5
        // Wide enough for the longest label, "최근에 연 순", beside its check mark.
        implicitWidth: Math.max(AppMenuStyle.minimumWidth, 150)
        implicitHeight: rows.implicitHeight + topPadding + bottomPadding

        Column {
            id: rows
            width: menu.availableWidth

            Repeater {
                model: sortButton.entries
                delegate: AppMenuRowHover {
                    id: row
                    required property lectureSortEntry entry

                    objectName: "sortEntry_" + entry.name
                    width: menu.availableWidth
                    implicitHeight: AppMenuStyle.rowHeight

                    Row {
                        height: parent.height
                        spacing: 8

                        CheckMark {
                            objectName: "sortCheck"
                            anchors.verticalCenter: parent.verticalCenter
                            selected: sortButton.sortNotifier !== null && sortButton.sortNotifier.sort === row.entry.name
                            size: 13
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.entry.label
                            font: AppTypography.reweighted(AppTypography.smallLabel, 400).font
                            color: AppColors.textPrimary
                        }
                    }

                    function choose() {
                        if (sortButton.sortNotifier)
                            sortButton.sortNotifier.set(row.entry.name);
                        menu.close();
                    }

                    AppTapHandler {
                        onTapped: row.choose()
                    }
                }
            }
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
    }
}
