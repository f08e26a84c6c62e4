pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// The home screen: the lecture list under its header, the sidebar with its panes and folders, and the add menu.
// The screen's state decides; this view lays out what it says, in the wide form beside a fixed sidebar and in the
// phone form with the sidebar in a drawer.
Rectangle {
    id: screen
    objectName: "dashboardScreen"
    // Sized by binding, not anchors: the router's page stack animates its pages and refuses anchored ones.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: AppTheme.screenBackground

    required property RoutePage route
    readonly property bool wide: width >= AppTheme.wideLayoutMinWidth
    readonly property bool onLectures: flow.pane === 0
    readonly property int sidebarWidth: 260

    DashboardController {
        id: flow
        objectName: "dashboardController"
        route: screen.route
        wide: screen.wide
        onCloseMenuRequested: addMenu.close()
    }

    ProviderHandle {
        id: filtered
        provider: "filteredLectures"
    }
    ProviderHandle {
        id: paneState
        provider: "dashboardPane"
    }
    ProviderHandle {
        id: sidebarView
        provider: "sidebarView"
    }
    readonly property DashboardPaneNotifier paneNotifier: paneState.notifier as DashboardPaneNotifier
    readonly property SidebarViewNotifier viewNotifier: sidebarView.notifier as SidebarViewNotifier
    readonly property string openedChatId: paneNotifier ? paneNotifier.openedChatId : ""

    // The unified pane's drawer, shared by the pane and the button in its header; the screen's state closes it when
    // another pane comes.
    ChatPanelSwitch {
        id: unifiedPanel
        onOpenChanged: flow.unifiedPanelOpen = unifiedPanel.open
    }
    Binding {
        target: unifiedPanel
        property: "open"
        value: flow.unifiedPanelOpen
    }

    Column {
        id: frame
        anchors.fill: parent

        // The header area: the phone form's header, or the brand column and the pane's own header.
        Item {
            id: headerArea
            width: parent.width
            height: screen.wide ? Math.max(brand.implicitHeight, wideHeader.height) : phoneHeader.implicitHeight

            DashboardHeader {
                id: phoneHeader
                objectName: "phoneHeader"
                visible: !screen.wide
                width: parent.width
                showMenuButton: true
                selectionMode: flow.selection.active
                selectedCount: flow.selection.ids.length
                canRename: flow.selection.renamable
                canDelete: flow.selection.manageable
                canMove: flow.selection.manageable
                onOpenSidebar: flow.drawerOpen = true
                onToggleSelection: flow.selection.toggle()
                onRename: flow.selection.rename()
                onRemove: flow.selection.remove()
                onMove: flow.selection.move()
                onExitSelection: flow.selection.end()
            }

            Row {
                visible: screen.wide
                width: parent.width
                height: parent.height

                DashboardBrandHeader {
                    id: brand
                    width: screen.sidebarWidth
                    height: parent.height
                }
                Rectangle {
                    width: 1
                    height: parent.height
                    color: AppColors.border
                }
                Item {
                    id: wideHeader
                    width: parent.width - screen.sidebarWidth - 1
                    height: screen.onLectures ? compactHeader.implicitHeight : paneHeader.implicitHeight

                    DashboardHeader {
                        id: compactHeader
                        objectName: "compactHeader"
                        visible: screen.onLectures
                        width: parent.width
                        compact: true
                        availableWidth: screen.width - screen.sidebarWidth - 1
                        selectionMode: flow.selection.active
                        selectedCount: flow.selection.ids.length
                        canRename: flow.selection.renamable
                        canDelete: flow.selection.manageable
                        canMove: flow.selection.manageable
                        onToggleSelection: flow.selection.toggle()
                        onRename: flow.selection.rename()
                        onRemove: flow.selection.remove()
                        onMove: flow.selection.move()
                        onExitSelection: flow.selection.end()
                    }
                    DashboardPaneHeader {
                        id: paneHeader
                        objectName: "paneHeader"
                        visible: !screen.onLectures
                        width: parent.width
                        title: screen.paneNotifier ? screen.paneNotifier.title : ""

                        AppIconButton {
                            objectName: "backToAllChats"
                            visible: flow.pane === DashboardPane.AllChats && screen.openedChatId !== ""
                            icon: AppIcons.back
                            tooltip: "전체 채팅으로"
                            tint: AppColors.textPrimary
                            onClicked: if (screen.paneNotifier)
                                screen.paneNotifier.closeOpenedChat()
                        }
                        UnifiedChatPanelButton {
                            visible: flow.pane === DashboardPane.UnifiedChat
                            panel: unifiedPanel
                        }
                    }
                }
            }
        }

        ListDropBanner {
            id: dropBanner
            width: parent.width
            visible: screen.onLectures
            sites: ["lectures"]
            retryHandler: () => flow.upkeep.retryList()
        }

        Row {
            id: body
            width: parent.width
            height: frame.height - headerArea.height - (dropBanner.visible ? dropBanner.height : 0)

            DashboardSidebar {
                id: wideSidebar
                objectName: "wideSidebar"
                visible: screen.wide
                width: visible ? screen.sidebarWidth : 0
                height: parent.height
                usePanes: true
                router: screen.route ? screen.route.router : null
                onCreateFolderRequested: flow.createFolder()
                onFolderActionsRequested: folderId => flow.openFolderActions(folderId)
            }
            Rectangle {
                visible: screen.wide
                width: visible ? 1 : 0
                height: parent.height
                color: AppColors.border
            }

            AppFadeSwitcher {
                id: paneContent
                objectName: "paneContent"
                width: parent.width - wideSidebar.width - (screen.wide ? 1 : 0)
                height: parent.height
                duration: 280
                key: screen.onLectures ? "lectures:" + (screen.viewNotifier ? screen.viewNotifier.view : "all") : "pane" + flow.pane + ":" + (screen.paneNotifier ? screen.paneNotifier.nonce : 0)
                content: screen.onLectures ? lecturesPane
                         : flow.pane === DashboardPane.AllChats ? (screen.openedChatId !== "" ? openedChatPane : allChatsPane)
                         : flow.pane === DashboardPane.UnifiedChat ? unifiedPane : trashPane
            }
        }
    }

    Component {
        id: lecturesPane

        Item {
            id: pane
            objectName: "lecturesPane"
            readonly property int content: flow.content
            // The cards scroll under the header, never over it.
            clip: true

            // Wheels and touchpads never pull the list: F5 and Ctrl+R run the pull's refresh while the pane is in
            // front.
            Shortcut {
                sequences: ["F5", "Ctrl+R"]
                enabled: pane.visible && screen.route.current && !screen.route.covered
                onActivated: flow.upkeep.refresh()
            }

            Column {
                objectName: "dashboardLoading"
                visible: pane.content === DashboardController.Loading
                anchors.centerIn: parent
                spacing: 12

                AppSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28
                    height: 28
                }
                Text {
                    text: "강의 목록을 불러오는 중…"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
                    color: AppColors.textSecondary
                }
            }

            AppErrorBanner {
                objectName: "dashboardListError"
                visible: pane.content === DashboardController.Failed
                anchors.fill: parent
                centered: true
                message: "강의 목록을 불러오지 못했어요. 연결을 확인하고 다시 시도해 주세요."
                actionLabel: "다시 시도"
                actionHandler: () => flow.upkeep.retryList()
            }

            AppEmptyState {
                objectName: "dashboardNoResults"
                visible: pane.content === DashboardController.NoSearchResults
                anchors.fill: parent
                icon: "\ue8b6"
                title: "검색 결과가 없어요"
                message: "강의 제목이나 요약에 든 다른 단어로 찾아보세요"
                onDragEnded: {
                    if (verticalOvershoot < -48)
                        flow.upkeep.refresh();
                }
            }

            AppEmptyState {
                objectName: "dashboardEmpty"
                visible: pane.content === DashboardController.Empty
                anchors.fill: parent
                animate: true
                icon: "\ue029"
                title: "아직 강의가 없어요"
                message: "강의를 녹음하면 AI가 자동으로\n스크립트·필기노트·퀴즈를 만들어드려요"
                actionLabel: "첫 강의 녹음하기"
                actionHandler: () => flow.record()
                onDragEnded: {
                    if (verticalOvershoot < -48)
                        flow.upkeep.refresh();
                }
            }

            Column {
                visible: pane.content === DashboardController.List
                anchors.fill: parent

                OnboardingHintBanner {
                    objectName: "hintBanner"
                    visible: flow.showHintBanner
                    x: 16
                    width: parent.width - 32
                    height: visible ? implicitHeight + 16 : 0
                    onTapped: flow.gates.replayTutorial()
                }

                LectureListView {
                    id: list
                    objectName: "lectureListView"
                    width: parent.width
                    height: parent.height - y
                    lectures: filtered.notifier
                    selectionMode: flow.selection.active
                    selectedIds: flow.selection.ids
                    onTapped: lectureId => flow.tapLecture(lectureId)
                    onLongPressed: lectureId => flow.selection.longPressLecture(lectureId)
                    onDeleteRecovered: lectureId => flow.deleteRecovered(lectureId)
                    onDiscardFailedUpload: lectureId => flow.discardFailedUpload(lectureId)
                    onCancelQueuedTask: lectureId => flow.cancelQueuedTask(lectureId)
                    onFailureAction: lectureId => flow.failureAction(lectureId)
                    refreshing: flow.upkeep.refreshing
                    onPulledToRefresh: flow.upkeep.refresh()
                }
            }
        }
    }

    // The chat panes and the trash, each a screen of its own shown without its header.
    Component {
        id: allChatsPane

        AllChatsScreen {
            objectName: "allChatsPane"
            route: screen.route
            embedded: true
        }
    }
    Component {
        id: openedChatPane

        UnifiedChatScreen {
            objectName: "openedChatPane"
            route: screen.route
            embedded: true
            chatId: screen.openedChatId
        }
    }
    Component {
        id: unifiedPane

        UnifiedChatScreen {
            objectName: "unifiedPane"
            route: screen.route
            embedded: true
            folderId: screen.paneNotifier ? screen.paneNotifier.unifiedFolderId : ""
            panel: unifiedPanel
        }
    }
    Component {
        id: trashPane

        TrashScreen {
            objectName: "trashPane"
            route: screen.route
            embedded: true
        }
    }
    // Dims the screen while the add menu is open; a tap on it closes the menu.
    Rectangle {
        objectName: "addMenuDimming"
        anchors.fill: parent
        color: "black"
        opacity: flow.menuOpen ? 0.25 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation {
                duration: AppMotion.reduced ? 0 : 200
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: flow.menuOpen
            onClicked: addMenu.close()
        }
    }

    FloatingActionMenu {
        id: addMenu
        visible: screen.onLectures
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 24
        anchors.bottomMargin: 24
        selectionMode: flow.selection.active
        youtubeEnabled: flow.youtubeEnabled
        pdfEnabled: flow.pdfEnabled
        onRecord: flow.record()
        onUploadFile: flow.uploadMediaFile()
        onYoutubeLink: flow.addYoutubeLink()
        onUploadPdf: flow.uploadPdf()
        onLeaveSelection: flow.selection.end()
        onToggled: open => flow.menuOpen = open
    }

    // The drawer blocks everything behind it, the add menu included.
    AppSideDrawer {
        objectName: "sidebarDrawer"
        anchors.fill: parent
        visible: !screen.wide
        open: flow.drawerOpen && !screen.wide
        panelWidth: screen.sidebarWidth
        onCloseRequested: flow.drawerOpen = false

        DashboardSidebar {
            objectName: "drawerSidebar"
            width: screen.sidebarWidth
            height: screen.height
            showBrand: true
            closable: true
            usePanes: false
            router: screen.route ? screen.route.router : null
            onCloseRequested: flow.drawerOpen = false
            onCreateFolderRequested: flow.createFolder()
            onFolderActionsRequested: folderId => flow.openFolderActions(folderId)
        }
    }
}
