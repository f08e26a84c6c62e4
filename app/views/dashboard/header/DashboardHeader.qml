pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavoni.App
import Tavoni.Platform

// The row above the lecture list: where the user is, the search field, the sort menu and "선택"; in selection
// mode the count of selected lectures and the actions on them instead.
Rectangle {
    id: header
    objectName: "dashboardHeader"

    // A menu button at the start of the row opens the sidebar drawer.
    property bool showMenuButton: false
    property bool selectionMode: false
    property int selectedCount: 0
    // Each selection action exists only when the selection allows it.
    property bool canRename: false
    property bool canDelete: false
    property bool canMove: false
    // The wide form beside the sidebar: the search field shows and the controls are denser.
    property bool compact: false
    // The header's width in logical pixels, for sizing the search field; undefined when unknown.
    property var availableWidth: undefined

    signal openSidebar
    signal toggleSelection
    signal rename
    signal remove
    signal move
    signal exitSelection

    readonly property SidebarViewNotifier viewNotifier: view.notifier as SidebarViewNotifier
    readonly property bool inTrash: rules.inTrash

    implicitHeight: compact ? Math.max(44, row.implicitHeight) : 56
    color: selectionMode ? AppColors.withOpacity(AppColors.accent, 0.04) : AppColors.surface

    ProviderHandle {
        id: view
        provider: "sidebarView"
    }
    ProviderHandle {
        id: folders
        provider: "folderList"
    }
    DashboardHeaderRules {
        id: rules
        view: header.viewNotifier ? header.viewNotifier.view : ""
        folders: folders.notifier
        availableWidth: header.availableWidth
    }

    MacWindowDragArea {
        anchors.fill: parent

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: header.showMenuButton ? 8 : 20
            anchors.rightMargin: 12
            spacing: 4

            HeaderIconButton {
                objectName: "headerMenuButton"
                visible: header.showMenuButton
                icon: AppIcons.menu
                tooltip: "메뉴"
                onClicked: header.openSidebar()
            }

            Text {
                objectName: "headerTitle"
                Layout.fillWidth: true
                text: header.selectionMode ? header.selectedCount + "개 선택" : rules.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: header.compact || header.selectionMode ? Text.ElideRight : Text.ElideNone
                font: AppTypography.reweighted(AppTypography.titleMedium, 700).font
                color: header.selectionMode ? AppColors.accent : AppColors.textPrimary
            }

            HeaderIconButton {
                objectName: "selectionRename"
                visible: header.selectionMode && header.canRename
                icon: AppIcons.edit
                tooltip: "이름 바꾸기"
                onClicked: header.rename()
            }
            HeaderIconButton {
                objectName: "selectionMove"
                visible: header.selectionMode && header.canMove
                icon: AppIcons.moveToFolder
                tooltip: "이동"
                onClicked: header.move()
            }
            HeaderIconButton {
                objectName: "selectionDelete"
                visible: header.selectionMode && header.canDelete
                icon: AppIcons.remove
                iconColor: AppColors.danger
                tooltip: "삭제"
                onClicked: header.remove()
            }
            HeaderIconButton {
                objectName: "selectionCancel"
                visible: header.selectionMode
                icon: AppIcons.clear
                tooltip: "취소"
                onClicked: header.exitSelection()
            }

            LectureSearchField {
                visible: !header.selectionMode && header.compact && !header.inTrash
                Layout.preferredWidth: rules.searchFieldWidth
                Layout.alignment: Qt.AlignVCenter
            }
            DashboardSortMenu {
                visible: !header.selectionMode && !header.inTrash
                entries: rules.sortEntries
            }
            Item {
                id: selectButton
                objectName: "selectButton"
                visible: !header.selectionMode
                implicitWidth: selectLabel.implicitWidth + 20
                implicitHeight: 32

                signal clicked
                onClicked: header.toggleSelection()
                Accessible.role: Accessible.Button
                Accessible.name: selectLabel.text

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: selectHover.hovered ? AppColors.inputFill : "transparent"
                }
                Text {
                    id: selectLabel
                    anchors.centerIn: parent
                    text: "선택"
                    font: AppTypography.reweighted(AppTypography.smallLabel, 600).font
                    color: AppColors.textPrimary
                }
                HoverHandler {
                    id: selectHover
                }
                AppTapHandler {
                    onTapped: selectButton.clicked()
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppColors.border
    }

    // An icon of the header with its label as the tooltip.
    component HeaderIconButton: Item {
        id: iconButton

        property string icon
        property string tooltip
        property color iconColor: AppColors.textSecondary

        signal clicked

        implicitWidth: 36
        implicitHeight: 36
        Accessible.role: Accessible.Button
        Accessible.name: tooltip

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: iconHover.hovered ? AppColors.inputFill : "transparent"
        }
        Text {
            anchors.centerIn: parent
            text: iconButton.icon
            font.family: AppIcons.family
            font.pixelSize: 20
            color: iconButton.iconColor
        }
        HoverHandler {
            id: iconHover
        }
        AppTapHandler {
            onTapped: iconButton.clicked()
        }
        AppToolTip {
            visible: iconHover.hovered
            text: iconButton.tooltip
        }
    }
}
