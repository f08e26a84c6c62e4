import QtQuick
import Tavoni.App
import Tavoni.Platform

// The two sides are components the split's loaders make, so they cannot be bound to this file; they reach the
// screen's state through this file's ids, which the linter cannot follow into them.
// qmllint disable unqualified

// The lecture on a wide window: the header over a split of the reading side (its tab bar and the four reading
// tabs) and the side pane with the chat and the quiz, which can be folded away.
Column {
    id: wide

    required property LectureDetailController detail
    required property LectureMenuController menu
    required property Router router

    objectName: "lectureWide"

    DetailFolderLabel {
        id: folderLabel
        folderId: wide.detail.folderId
    }

    Rectangle {
        width: wide.width
        height: Math.max(44, header.implicitHeight)
        color: AppColors.surface

        MacWindowDragArea {
            anchors.fill: parent

            WideDetailHeader {
                id: header
                anchors.fill: parent
                title: wide.detail.title
                subtitle: wide.detail.subtitle
                folderLabel: folderLabel.text
                folderTappable: wide.menu.canMoveToFolder
                paneOpen: wide.detail.sidePane.open
                trailing: Component {
                    LectureMenuButton {
                        lectureId: wide.detail.lectureId
                        minimumSize: 32
                    }
                }
                onBack: wide.router.popOrGoHome()
                onFolderTapped: wide.menu.moveToFolder()
                onTogglePane: wide.detail.sidePane.setCollapsed(wide.detail.sidePane.open)
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.border
        }
    }

    WideSplit {
        id: split
        width: wide.width
        height: wide.height - y
        layout: wide.detail.layout
        onPaneFullyOpen: fullyOpen => wide.detail.sidePane.setFullyOpen(fullyOpen)

        readingSide: Component {
            Rectangle {
                color: AppColors.background

                WideNotesTabBar {
                    id: tabBar
                    width: parent.width
                    lectureId: wide.detail.lectureId
                    tocTabOverlay: tocButton.present ? tocButton : null
                }

                LectureTocButton {
                    id: tocButton
                    lectureId: wide.detail.lectureId
                    shape: DetailShape.WideOpen
                }

                TocSources {
                    lectureId: wide.detail.lectureId
                    model: tocPanel.toc
                    button: tocButton.button
                }

                Item {
                    id: readingArea
                    anchors.top: tabBar.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    clip: true

                    SlidingTabStack {
                        id: tabs
                        objectName: "wideTabs"
                        anchors.fill: parent
                        index: wide.detail.readTab

                        GlanceTab {
                            objectName: "wide_glance"
                            lectureId: wide.detail.lectureId
                            isYoutube: wide.detail.isYoutube
                            isActive: wide.detail.readTab === 0
                        }
                        KeyPointsView {
                            objectName: "wide_key_points"
                            lectureId: wide.detail.lectureId
                            isYoutube: wide.detail.isYoutube
                            isActive: wide.detail.readTab === 1
                        }
                        NotesTab {
                            objectName: "wide_notes"
                            lectureId: wide.detail.lectureId
                            isYoutube: wide.detail.isYoutube
                            isActive: wide.detail.readTab === 2
                        }
                        ScriptTab {
                            objectName: "wide_script"
                            lectureId: wide.detail.lectureId
                            youtubeSource: wide.detail.youtubeSource
                        }
                    }

                    LectureTocPanel {
                        id: tocPanel
                        anchors.fill: parent
                        lectureId: wide.detail.lectureId
                        isYoutube: wide.detail.isYoutube
                    }

                    PlayerPillOverlay {
                        anchors.fill: parent
                        backdrop: tabs
                    }

                    // The guided tour's card, floating over the reading side above the player.
                    IntroTourPanel {
                        id: floatingTour
                        shown: wide.detail.tour.floats
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: wide.detail.tour.cardBottom
                        width: Math.min(600, parent.width - 48)
                        height: Math.min(implicitHeight, parent.height * 0.6)
                        request: wide.detail.tour.request
                        placement: IntroTourPlacement.Floating
                        onHeightChanged: if (visible) wide.detail.tour.cardHeight = height
                        onVisibleChanged: if (visible) wide.detail.tour.cardHeight = height
                        onClosed: wide.detail.tour.close()
                    }
                }
            }
        }

        pane: Component {
            Rectangle {
                id: paneBody
                color: AppColors.surface

                // The video heads the open pane, at the pane's width.
                Item {
                    id: paneVideo
                    objectName: "youtubePaneHost"
                    width: paneBody.width
                    height: wide.detail.youtube.present ? wide.detail.youtube.heightFor(width) : 0
                    visible: wide.detail.youtube.present

                    Component.onCompleted: wide.detail.youtube.host = paneVideo
                }

                WideChatTabBar {
                    id: paneBar
                    anchors.top: paneVideo.bottom
                    width: parent.width
                    chatSelected: wide.detail.chatSelected
                    overlay: wide.detail.isSample ? null : pastChatsButton
                    onChat: wide.detail.sidePane.chatTabChosen()
                    onQuiz: wide.detail.sidePane.quizTabChosen()
                }

                AppTabBarOverlay {
                    id: pastChatsButton
                    icon: AppIcons.chats
                    key: "pastChatsButton"
                    tooltip: wide.detail.sidePane.pastChatsOpen ? "지난 채팅 닫기" : "지난 채팅 보기"
                    active: wide.detail.sidePane.pastChatsOpen
                    onTapped: wide.detail.sidePane.toggleChatPanel()
                }

                StudyBody {
                    anchors.top: paneBar.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    detail: wide.detail
                }
            }
        }
    }
}
