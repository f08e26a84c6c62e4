pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// One lecture: its reading tabs and its chat and quiz, laid out as a phone pager or, on a wide window, as a reading
// side beside a side pane. The controller holds the screen's state; this file frames it and picks the layout.
Item {
    id: screen

    required property RoutePage route
    readonly property LectureDetailController controller: screenState

    objectName: "lectureDetailScreen"

    LectureDetailController {
        id: screenState
        objectName: "lectureDetail"
        route: screen.route
        viewportWidth: screen.width
        viewportHeight: screen.height
    }

    // The back key leaves a quiz being solved for the quiz list before it leaves the screen.
    Binding {
        target: screen.route
        property: "blocksPop"
        value: screenState.blocksPop
    }
    Connections {
        target: screen.route
        function onPopBlocked() {
            screenState.popBlocked();
        }
    }

    // Ctrl+\ folds the side pane away or opens it; on a phone layout, under another page or a dialog the key is
    // left to others.
    Shortcut {
        sequence: "Ctrl+\\"
        enabled: screenState.shape !== DetailShape.Phone && screenState.content === DetailContent.Ready && screen.route.current
            && !screen.route.covered
        onActivated: screenState.sidePane.shortcut()
    }

    // Opening the menu also reaches the lecture flows the wide header's folder chip runs.
    LectureMenuController {
        id: screenMenu
        lectureId: screenState.lectureId
    }

    // A video lecture's player, made once for the phone area and the open pane alike so that it survives a move
    // between them; a collapsed pane removes it, and opening the pane again makes a new one at the last position.
    Repeater {
        objectName: "lectureVideo"
        model: screenState.youtube.present && screenState.content === DetailContent.Ready
            && screenState.shape !== DetailShape.WideCollapsed ? 1 : 0

        YoutubeEmbedPlayer {
            id: video
            objectName: "lectureVideoPlayer"
            parent: screenState.youtube.host
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            visible: parent !== null && screenState.youtube.playerVisible
            sourceUrl: screenState.youtube.sourceUrl
            embeddable: screenState.youtube.embeddable
            startSeconds: screenState.youtube.startSeconds()
            onPosition: seconds => screenState.youtube.reportPosition(seconds)
            onPlayState: state => screenState.youtube.reportPlayState(state)
            onFirstFrame: screenState.youtube.firstFrame()
            Component.onCompleted: screenState.youtube.player = video.controller
        }
    }

    ChatThreadKeeper {
        anchors.fill: parent
        lectureId: screenState.lectureId
        route: screen.route

        DetailLayoutScope {
            anchors.fill: parent
            layout: screenState.layout

            PlayerScope {
                anchors.fill: parent
                status: screenState.audio.status
                scrollControl: screenState.scrollControl
                wide: screenState.layout.isWide
                tourReserve: screenState.tour.reserve

                Rectangle {
                    anchors.fill: parent
                    color: AppColors.surface

                    AppLoadingPlaceholder {
                        objectName: "lectureLoading"
                        anchors.fill: parent
                        visible: screenState.content === DetailContent.Loading
                        message: "강의 정보를 불러오는 중..."
                    }

                    AppErrorBanner {
                        objectName: "lectureListFailed"
                        anchors.fill: parent
                        visible: screenState.content === DetailContent.Failed
                        centered: true
                        message: "데이터를 불러오지 못했어요.\n네트워크 연결을 확인해 주세요."
                        actionLabel: "다시 시도"
                        actionHandler: () => screenState.retryList()
                    }

                    Text {
                        objectName: "lectureMissing"
                        anchors.centerIn: parent
                        visible: screenState.content === DetailContent.Missing
                        text: "강의를 찾을 수 없어요"
                        font: AppTypography.bodyMedium.font
                        color: AppColors.textSecondary
                    }

                    // The guided tour's panel stands beside or below the screen, unless its card floats over the
                    // reading side.
                    Item {
                        id: framed
                        objectName: "framed"
                        readonly property bool docked: screenState.tour.on && !screenState.tour.floats
                        readonly property bool beside: screenState.tour.placement === IntroTourPlacement.Side

                        x: tourSlots.body.x
                        y: tourSlots.body.y
                        width: tourSlots.body.width
                        height: tourSlots.body.height

                        Repeater {
                            objectName: "phoneLayout"
                            model: screenState.content === DetailContent.Ready && !screenState.layout.isWide ? 1 : 0

                            LectureDetailPhone {
                                anchors.fill: parent
                                detail: screenState
                                menu: screenMenu
                                router: screen.route.router
                            }
                        }

                        Repeater {
                            objectName: "wideLayout"
                            model: screenState.content === DetailContent.Ready && screenState.layout.isWide ? 1 : 0

                            LectureDetailWide {
                                anchors.fill: parent
                                detail: screenState
                                menu: screenMenu
                                router: screen.route.router
                            }
                        }
                    }

                    // The content and the docked card share the area; a floating card takes none of it.
                    IntroTourLayout {
                        id: tourSlots
                        placement: framed.docked && tourPanel.shown ? screenState.tour.placement
                                                                      : IntroTourPlacement.Floating
                        areaWidth: tourPanel.parent.width
                        areaHeight: tourPanel.parent.height
                        naturalCardHeight: tourPanel.implicitHeight
                    }

                    IntroTourPanel {
                        id: tourPanel
                        shown: framed.docked && screenState.content === DetailContent.Ready
                        x: tourSlots.card.x
                        y: tourSlots.card.y
                        width: tourSlots.card.width
                        height: tourSlots.card.height
                        request: screenState.tour.request
                        placement: screenState.tour.placement
                        onClosed: screenState.tour.close()
                    }
                }
            }
        }
    }
}
