pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The list side of a lecture's quiz pane: a summary of its questions, the queues to start, the sources to practise
// one by one, and the (+) button that opens the creation menu over a scrim.
Item {
    id: collection

    required property string lectureId
    readonly property alias model: collectionModel

    objectName: "quizCollectionView"

    QuizCollectionModel {
        id: collectionModel
        lectureId: collection.lectureId
        view: collection
    }

    AppEmptyState {
        objectName: "quizCollectionEmpty"
        anchors.fill: parent
        visible: collectionModel.body === QuizCollectionBody.Empty
        animate: true
        icon: "\ue8af"
        title: "아직 생성된 퀴즈가 없어요"
        message: "하단 (+) 버튼을 눌러\n강의 내용을 퀴즈로 만들어보세요!"
    }

    AppErrorBanner {
        objectName: "quizCollectionError"
        anchors.fill: parent
        visible: collectionModel.body === QuizCollectionBody.Error
        centered: true
        message: collectionModel.loadError
        actionHandler: () => collectionModel.retry()
    }

    Flickable {
        id: list
        objectName: "quizCollectionList"
        anchors.fill: parent
        visible: collectionModel.body === QuizCollectionBody.List
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            readonly property real side: 16 + Math.max(0, list.width - 600) / 2
            x: side
            y: 16
            width: list.width - 2 * side
            spacing: 12

            AppErrorBanner {
                objectName: "quizCollectionListError"
                visible: collectionModel.loadError !== ""
                Layout.fillWidth: true
                message: collectionModel.loadError
                actionLabel: "다시 시도"
                actionHandler: () => collectionModel.retry()
            }
            QuizSummaryCard {
                Layout.fillWidth: true
                rightCount: collectionModel.right
                wrongCount: collectionModel.wrong
                unansweredCount: collectionModel.unanswered
            }
            QuizQueueButton {
                objectName: "quizStartUnanswered"
                Layout.fillWidth: true
                primary: true
                title: "안 푼 문제 풀기"
                subtitle: collectionModel.unansweredSubtitle
                enabled: collectionModel.unanswered > 0
                onClicked: collectionModel.startUnanswered()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                QuizQueueButton {
                    objectName: "quizStartWrong"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: "틀린 것 다시"
                    titleColor: "#EF4444"
                    borderColor: "#FECACA"
                    subtitle: collectionModel.wrongSubtitle
                    enabled: collectionModel.wrong > 0
                    onClicked: collectionModel.startWrong()
                }
                QuizQueueButton {
                    objectName: "quizStartShuffled"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: "전체 섞어 풀기"
                    subtitle: collectionModel.total + "문제"
                    enabled: collectionModel.total > 0
                    onClicked: collectionModel.startShuffled()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Text {
                    Layout.fillWidth: true
                    text: "문제 출처"
                    textFormat: Text.PlainText
                    font: AppTypography.label.font
                    color: AppColors.textPrimary
                }
                Text {
                    text: "눌러서 이것만 풀기"
                    textFormat: Text.PlainText
                    font: AppTypography.caption.font
                    color: AppColors.textHint
                }
            }
            Repeater {
                model: collectionModel.sources
                delegate: QuizSourceCard {
                    Layout.fillWidth: true
                    onOpened: key => collectionModel.startSource(key)
                }
            }
            Item {
                Layout.preferredHeight: 48
            }
        }
    }

    Rectangle {
        id: plus
        objectName: "quizCreateButton"
        visible: collectionModel.menuMode === QuizCreateMenuMode.Hidden
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 22
        width: 48
        height: 48
        radius: 12
        color: AppColors.accent
        scale: 0

        signal clicked

        onClicked: collectionModel.openMenu()
        Component.onCompleted: appear.start()

        SequentialAnimation {
            id: appear
            PauseAnimation {
                duration: 450
            }
            NumberAnimation {
                target: plus
                property: "scale"
                to: 1
                duration: 200
                easing.type: Easing.OutBack
            }
        }
        Text {
            anchors.centerIn: parent
            text: AppIcons.add
            font.family: AppIcons.family
            font.pixelSize: 26
            color: AppColors.surface
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        AppTapHandler {
            onTapped: plus.clicked()
        }
    }

    Rectangle {
        id: scrim
        objectName: "quizMenuScrim"
        anchors.fill: parent
        visible: collectionModel.menuMode !== QuizCreateMenuMode.Hidden
        color: Qt.rgba(0, 0, 0, 0.45)

        signal clicked

        onClicked: collectionModel.closeMenu()

        // The open menu holds the keyboard as a dialog would, and Escape closes it before the page goes back.
        SurfaceFocus {
            container: scrim
            open: scrim.visible
            confinesTab: true
            returnTo: plus
        }
        EscapeLayer {
            active: scrim.visible
            onEscaped: collectionModel.closeMenu()
        }

        // Takes every press the menu leaves, so none reaches the sets beneath; one outside the card closes it once the
        // press is delivered: hidden during its own press, the area would hand that press on to the card beneath.
        MouseArea {
            id: scrimArea
            objectName: "quizMenuScrimArea"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onPressed: mouse => {
                const hit = scrim.childAt(mouse.x, mouse.y);
                if (hit === null || hit === scrimArea)
                    Qt.callLater(scrim.clicked);
            }
        }

        // Made again at each opening, so each opening reads the remembered count again.
        Repeater {
            model: scrim.visible ? 1 : 0
            delegate: QuizCreateMenu {
                id: menu
                anchors.centerIn: parent
                width: Math.min(360, collection.width - 32)
                lectureId: collection.lectureId
                capNotice: collectionModel.menuMode === QuizCreateMenuMode.CapNotice
                canRetryWrong: collectionModel.wrong > 0
                canShuffleAll: collectionModel.total > 0
                scale: 0.9
                opacity: 0
                onCloseRequested: collectionModel.closeMenu()
                onRetryWrongRequested: collectionModel.capRetryWrong()
                onShuffleAllRequested: collectionModel.capShuffleAll()
                Component.onCompleted: popIn.start()
                ParallelAnimation {
                    id: popIn
                    NumberAnimation {
                        target: menu
                        property: "scale"
                        to: 1
                        duration: 200
                        easing.type: Easing.OutCubic
                    }
                    NumberAnimation {
                        target: menu
                        property: "opacity"
                        to: 1
                        duration: 200
                    }
                }
            }
        }
    }
}
