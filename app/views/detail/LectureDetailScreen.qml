import QtQuick
import Tavoni.App
import Tavoni.Platform

// One lecture: its reading tabs and its chat and quiz, laid out as a phone pager or, on a wide window, as a reading
// side beside a side pane. The controller holds the screen's state; this file frames it and picks the layout.
Item {
    id: screen

    required property RoutePage route
    readonly property LectureDetailController controller: detail

    objectName: "lectureDetailScreen"

    LectureDetailController {
        id: detail
        objectName: "lectureDetail"
        route: screen.route
        viewportWidth: screen.width
        viewportHeight: screen.height
    }

    // The back key leaves a quiz being solved for the quiz list before it leaves the screen.
    Binding {
        target: screen.route
        property: "blocksPop"
        value: detail.blocksPop
    }
    Connections {
        target: screen.route
        function onPopBlocked() {
            detail.popBlocked();
        }
    }

    // Ctrl+\ folds the side pane away or opens it; on a phone layout, under another page or a dialog the key is
    // left to others.
    Shortcut {
        sequence: "Ctrl+\\"
        enabled: detail.shape !== DetailShape.Phone && detail.content === "ready" && screen.route.current
            && !screen.route.covered
        onActivated: detail.paneShortcut()
    }

    // Opening the menu also reaches the lecture flows the wide header's folder chip runs.
    LectureMenuController {
        id: menu
        lectureId: detail.lectureId
    }

    ChatThreadKeeper {
        anchors.fill: parent
        lectureId: detail.lectureId

        DetailLayoutScope {
            anchors.fill: parent
            layout: detail.layout

            PlayerScope {
                anchors.fill: parent
                status: detail.playerStatus
                scrollControl: detail.scrollControl
                wide: detail.layout.isWide
                tourReserve: detail.tourReserve

                Rectangle {
                    anchors.fill: parent
                    color: AppColors.surface

                    AppLoadingPlaceholder {
                        objectName: "lectureLoading"
                        anchors.fill: parent
                        visible: detail.content === "loading"
                        message: "강의 정보를 불러오는 중..."
                    }

                    AppErrorBanner {
                        objectName: "lectureListFailed"
                        anchors.fill: parent
                        visible: detail.content === "failed"
                        centered: true
                        message: "데이터를 불러오지 못했어요.\n네트워크 연결을 확인해 주세요."
                        actionLabel: "다시 시도"
                        actionHandler: () => detail.retryList()
                    }

                    Text {
                        objectName: "lectureMissing"
                        anchors.centerIn: parent
                        visible: detail.content === "missing"
                        text: "강의를 찾을 수 없어요"
                        font: AppTypography.bodyMedium.font
                        color: AppColors.textSecondary
                    }

                    // The guided tour's panel stands beside or below the screen, unless its card floats over the
                    // reading side.
                    Item {
                        id: framed
                        readonly property bool docked: detail.tourOn && !detail.tourFloats
                        readonly property bool beside: detail.tourPlacement === IntroTourPlacement.Side

                        anchors.fill: parent
                        anchors.rightMargin: docked && beside ? tourPanel.width : 0
                        anchors.bottomMargin: docked && !beside ? tourPanel.height : 0
                        visible: detail.content === "ready"

                        Loader {
                            objectName: "phoneLayout"
                            anchors.fill: parent
                            active: detail.content === "ready" && !detail.layout.isWide
                            sourceComponent: LectureDetailPhone {
                                detail: detail
                                menu: menu
                                router: screen.route.router
                            }
                        }

                        Loader {
                            objectName: "wideLayout"
                            anchors.fill: parent
                            active: detail.content === "ready" && detail.layout.isWide
                            sourceComponent: LectureDetailWide {
                                detail: detail
                                menu: menu
                                router: screen.route.router
                            }
                        }
                    }

                    IntroTourPanel {
                        id: tourPanel
                        visible: framed.docked && framed.visible
                        x: framed.beside ? parent.width - width : 0
                        y: framed.beside ? 0 : parent.height - height
                        width: framed.beside ? Math.min(360, parent.width * 0.4) : parent.width
                        height: framed.beside ? parent.height : implicitHeight
                        request: detail.tourRequest
                        placement: detail.tourPlacement
                        onClosed: detail.closeTour()
                    }
                }
            }
        }
    }
}
