pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// The dashboard's map of the library: all lectures, the two chat panes, the trash, the folders with their counts
// and the settings. In the wide layout it switches the pane beside it; in the drawer it pushes screens and asks to
// be closed after each navigation.
Rectangle {
    id: sidebar
    objectName: "dashboardSidebar"

    // Draw the brand row at the top (the drawer form).
    property bool showBrand: false
    // Switch the dashboard pane instead of pushing screens.
    property bool usePanes: false
    // Offer a close button in the brand row (the drawer form).
    property bool closable: false
    // Where screens are pushed.
    property Router router: null

    // After every navigation from the sidebar.
    signal closeRequested
    // A long press on a folder that is not the default one.
    signal folderActionsRequested(string folderId)
    signal createFolderRequested

    implicitWidth: 260
    color: AppColors.surface

    SidebarModel {
        id: entries
        objectName: "sidebarModel"
        usePanes: sidebar.usePanes
        router: sidebar.router
        onCloseRequested: sidebar.closeRequested()
        onFolderActionsRequested: folderId => sidebar.folderActionsRequested(folderId)
        onCreateFolderRequested: sidebar.createFolderRequested()
    }

    Item {
        id: brandRow
        objectName: "sidebarBrand"
        visible: sidebar.showBrand
        width: parent.width
        height: visible ? 56 : 0

        Row {
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                sourceSize.width: 48
                sourceSize.height: 48
                source: "qrc:/tavoni/branding/app_icon.svg"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Tavoni"
                font: AppTypography.reweighted(AppTypography.titleMedium, 700).font
                color: AppColors.textPrimary
            }
        }

        NoteToolIconButton {
            objectName: "sidebarClose"
            visible: sidebar.closable
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: AppIcons.clear
            tooltip: "닫기"
            onClicked: sidebar.closeRequested()
        }
    }

    Flickable {
        id: scroller
        anchors.top: brandRow.bottom
        anchors.bottom: settingsArea.top
        width: parent.width
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: scroller.width
            topPadding: 8
            bottomPadding: 8

            SidebarHeading {
                text: "내 서재"
            }

            Repeater {
                model: entries
                delegate: DashboardSidebarRow {
                    required property var model
                    required property int index

                    objectName: "sidebarEntry_" + model.kind
                    visible: !model.isFolder
                    width: column.width
                    icon: AppIcons[model.icon]
                    label: model.label
                    badge: model.badge
                    selected: model.selected
                    onTapped: entries.tap(index)
                }
            }

            Item {
                width: column.width
                height: 17

                Rectangle {
                    x: 16
                    y: 8
                    width: parent.width - 32
                    height: 1
                    color: AppColors.softBorder
                }
            }

            SidebarHeading {
                text: "폴더"

                NoteToolIconButton {
                    objectName: "createFolderButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    icon: AppIcons.add
                    tooltip: "새 폴더"
                    onClicked: entries.createFolder()
                }
            }

            ListDropBanner {
                width: column.width
                sites: ["folders"]
                retryHandler: function () {
                    entries.refreshFolders();
                }
            }

            Repeater {
                model: entries
                delegate: DashboardSidebarRow {
                    required property var model
                    required property int index

                    objectName: "sidebarFolder_" + model.folderId
                    visible: model.isFolder
                    width: column.width
                    icon: AppIcons[model.icon]
                    label: model.label
                    badge: model.badge
                    selected: model.selected
                    onTapped: entries.tap(index)
                    onLongPressed: entries.longPressFolder(model.folderId)
                }
            }
        }
    }

    Item {
        id: settingsArea
        anchors.bottom: parent.bottom
        width: parent.width
        height: 57

        Rectangle {
            width: parent.width
            height: 1
            color: AppColors.softBorder
        }
        DashboardSidebarRow {
            objectName: "sidebarSettings"
            y: 9
            width: parent.width
            icon: AppIcons.settings
            label: "설정"
            onTapped: entries.openSettings()
        }
    }

    component SidebarHeading: Item {
        property alias text: headingText.text

        width: column.width
        height: 32

        Text {
            id: headingText
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }
    }
}
