import QtQuick
import Tavoni.App
import Tavoni.Platform

// The lecture on a phone-shaped window: a header, the pill bar and a pager of six pages (the four reading tabs, the
// chat and the quiz). Every page stays made while another shows. The pager and the navigation state follow each
// other through the controller: a swipe selects the page's tab, a selected tab moves the pager.
Item {
    id: phone

    required property LectureDetailController detail
    required property LectureMenuController menu
    required property Router router

    objectName: "lecturePhone"

    // Header: back, the title over the date and length, the lecture's menu.
    Rectangle {
        id: header
        width: phone.width
        height: 56
        color: AppColors.surface

        MacWindowDragArea {
            anchors.fill: parent

            Row {
                anchors.fill: parent
                spacing: 0

                MacWindowControlsGap {
                    gap: 16
                }
                AppIconButton {
                    objectName: "phoneBack"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: AppIcons.back
                    iconSize: 24
                    minimumSize: 44
                    tooltip: "뒤로가기"
                    tint: AppColors.textPrimary
                    onClicked: phone.router.popOrGoHome()
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: phone.width - 16 - 44 - phoneMenu.width - 8

                    Text {
                        objectName: "phoneTitle"
                        width: parent.width
                        text: phone.detail.title
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font: AppTypography.reweighted(AppTypography.bodyLarge, 700).font
                        color: AppColors.textPrimary
                    }
                    Text {
                        objectName: "phoneSubtitle"
                        width: parent.width
                        text: phone.detail.subtitle
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font: AppTypography.caption.font
                        color: AppColors.textSecondary
                    }
                }
                LectureMenuButton {
                    id: phoneMenu
                    anchors.verticalCenter: parent.verticalCenter
                    lectureId: phone.detail.lectureId
                    minimumSize: 44
                }
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.border
        }
    }

    YoutubePhoneArea {
        id: videoArea
        anchors.top: header.bottom
        width: phone.width
        slot: phone.detail.youtube

        Component.onCompleted: phone.detail.youtube.host = host
    }

    PhonePillBar {
        id: pills
        anchors.top: videoArea.bottom
        width: phone.width
        lectureId: phone.detail.lectureId
        chatOverlay: phone.detail.isSample ? null : pastChatsButton
        tocTabOverlay: tocButton.present ? tocButton : null
        onPressed: pill => phone.detail.pager.pillPressed(pill)
    }

    AppTabBarOverlay {
        id: pastChatsButton
        icon: AppIcons.chats
        key: "pastChatsButton"
        tooltip: phone.detail.sidePane.pastChatsOpen ? "지난 채팅 닫기" : "지난 채팅 보기"
        active: phone.detail.sidePane.pastChatsOpen
        onTapped: phone.detail.sidePane.toggleChatPanel()
    }

    LectureTocButton {
        id: tocButton
        lectureId: phone.detail.lectureId
        shape: DetailShape.Phone
        labeled: false
    }

    TocSources {
        lectureId: phone.detail.lectureId
        model: tocPanel.toc
        button: tocButton.button
    }

    Rectangle {
        id: body
        anchors.top: pills.bottom
        width: phone.width
        height: phone.height - header.height - videoArea.height - pills.height
        color: AppColors.background
        clip: true

        // The reading column is capped only on a phone body 600 wide or more; narrower, the pages span it. The pager
        // moves between the two rather than being made again, so its six pages keep their places across the line.
        WideReadingScope {
            id: readingScope
            width: body.width
            height: body.height
        }

        Flickable {
            id: pager
            objectName: "phonePager"

            // The page the pager stands on or is heading for.
            property int page: phone.detail.pager.initialPage

            function show(target, animated) {
                glide.stop();
                settle.stop();
                page = target;
                if (!animated || width <= 0) {
                    contentX = target * width;
                    return;
                }
                glide.to = target * width;
                glide.start();
            }

            parent: phone.detail.layout.capsReadingWidth ? readingScope : body
            width: body.width
            height: body.height
            contentWidth: width * 6
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            pressDelay: 0
            // A new width keeps the page shown. The content's width follows the pager's a moment later, and the
            // pager pulls a position past the old content's end back inside it, so both changes place the page.
            function keepPage() {
                if (moving)
                    return;
                glide.stop();
                settle.stop();
                contentX = page * width;
            }

            Component.onCompleted: contentX = page * width
            onWidthChanged: keepPage()
            onContentWidthChanged: keepPage()
            onContentXChanged: phone.detail.pager.position = width > 0 ? contentX / width : -1
            // A swipe moves one page at most: past a fifth of a page it goes on to the next, else it goes back.
            onDraggingChanged: {
                if (dragging) {
                    glide.stop();
                    settle.stop();
                    return;
                }
                const moved = contentX - page * width;
                const step = Math.abs(moved) > width / 5 ? (moved > 0 ? 1 : -1) : 0;
                page = Math.max(0, Math.min(5, page + step));
                settle.to = page * width;
                settle.start();
            }
            // The release's fling stops short; the settle then brings the page in.
            flickDeceleration: 20000
            onMovementEnded: {
                if (!settle.running && contentX !== page * width) {
                    settle.to = page * width;
                    settle.start();
                }
            }

            NumberAnimation {
                id: glide
                target: pager
                property: "contentX"
                duration: 350
                easing.type: Easing.OutCubic
                onStopped: phone.detail.pager.animationEnded()
            }

            NumberAnimation {
                id: settle
                target: pager
                property: "contentX"
                duration: 200
                easing.type: Easing.OutCubic
                onStopped: phone.detail.pager.reported(pager.page)
            }

            Connections {
                target: phone.detail.pager
                function onPageRequested(page, animated) {
                    pager.show(page, animated);
                }
            }

            Row {
                KeepAlivePage {
                    objectName: "phone_page_glance"
                    width: pager.width
                    height: pager.height
                    shown: phone.detail.pager.pill === PhonePill.Glance

                    GlanceTab {
                        anchors.fill: parent
                        lectureId: phone.detail.lectureId
                        isYoutube: phone.detail.isYoutube
                        isActive: phone.detail.pager.pill === PhonePill.Glance
                    }
                }
                KeepAlivePage {
                    objectName: "phone_page_keyPoints"
                    width: pager.width
                    height: pager.height
                    shown: phone.detail.pager.pill === PhonePill.KeyPoints

                    KeyPointsView {
                        anchors.fill: parent
                        lectureId: phone.detail.lectureId
                        isYoutube: phone.detail.isYoutube
                        isActive: phone.detail.pager.pill === PhonePill.KeyPoints
                    }
                }
                KeepAlivePage {
                    objectName: "phone_page_notes"
                    width: pager.width
                    height: pager.height
                    shown: phone.detail.pager.pill === PhonePill.Notes

                    NotesTab {
                        anchors.fill: parent
                        lectureId: phone.detail.lectureId
                        isYoutube: phone.detail.isYoutube
                        isActive: phone.detail.pager.pill === PhonePill.Notes
                    }
                }
                KeepAlivePage {
                    objectName: "phone_page_script"
                    width: pager.width
                    height: pager.height
                    shown: phone.detail.pager.pill === PhonePill.Script

                    ScriptTab {
                        anchors.fill: parent
                        lectureId: phone.detail.lectureId
                        youtubeSource: phone.detail.youtubeSource
                    }
                }
                KeepAlivePage {
                    objectName: "phone_page_chat"
                    width: pager.width
                    height: pager.height
                    shown: phone.detail.pager.pill === PhonePill.Chat

                    StudyBody {
                        anchors.fill: parent
                        detail: phone.detail
                        quiz: false
                    }
                }
                KeepAlivePage {
                    objectName: "phone_page_quiz"
                    width: pager.width
                    height: pager.height
                    shown: phone.detail.pager.pill === PhonePill.Quiz

                    StudyBody {
                        anchors.fill: parent
                        detail: phone.detail
                        quiz: true
                    }
                }
            }
        }

        LectureTocPanel {
            id: tocPanel
            anchors.fill: parent
            lectureId: phone.detail.lectureId
            isYoutube: phone.detail.isYoutube
        }

        // Hidden over the chat and the quiz; the overlay itself hides while there is no audio.
        Item {
            anchors.fill: parent
            visible: !phone.detail.studyShown

            PlayerPillOverlay {
                anchors.fill: parent
                backdrop: pager
            }
        }
    }
}
