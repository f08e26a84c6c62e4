pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The study side: the chat or the quiz, cross-faded when the tab changes, with the lecture's past chats in a drawer
// over the chat.
Item {
    id: study

    required property LectureDetailController detail
    // The tab this body shows; none follows the navigation state's study tab.
    property var quiz: undefined
    readonly property bool showsQuiz: quiz === undefined ? !detail.chatSelected : quiz

    objectName: "studyBody"
    clip: true

    StudyChat {
        anchors.fill: parent
        lectureId: study.detail.lectureId
        route: study.detail.route
        opacity: study.showsQuiz ? 0 : 1
        visible: opacity > 0
        Behavior on opacity {
            enabled: !AppMotion.reduced
            NumberAnimation {
                duration: 300
                easing.type: study.showsQuiz ? Easing.InCubic : Easing.OutCubic
            }
        }
    }

    StudyQuiz {
        anchors.fill: parent
        lectureId: study.detail.lectureId
        opacity: study.showsQuiz ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: !AppMotion.reduced
            NumberAnimation {
                duration: 300
                easing.type: study.showsQuiz ? Easing.OutCubic : Easing.InCubic
            }
        }
    }

    AppSideDrawer {
        objectName: "pastChatsDrawer"
        anchors.fill: parent
        open: study.detail.sidePane.pastChatsOpen && !study.showsQuiz
        panelWidth: Math.min(study.width * 0.82, 340)
        onCloseRequested: study.detail.sidePane.closePastChats()

        // Made the first time the drawer opens, and kept.
        Repeater {
            model: study.detail.sidePane.chatPanelBuilt ? 1 : 0

            LectureChatPanel {
                anchors.fill: parent
                lectureId: study.detail.lectureId
                route: study.detail.route
                onCloseRequested: study.detail.sidePane.closePastChats()
            }
        }
    }
}
