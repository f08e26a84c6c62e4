pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A lecture's key points: one card per major of the notes that has a key-point box, each point playing from its
// subtopic or opening the notes there. The state, the jumps and the taps live in `KeyPointsController`.
Item {
    id: view

    required property string lectureId
    property bool isYoutube: false
    // The key points are the reading tab selected: drawing them counts as opening the lecture.
    property bool isActive: false

    readonly property var controller: viewState

    KeyPointsController {
        id: viewState
        objectName: "keyPointsState"
        lectureId: view.lectureId
        youtube: view.isYoutube
        isActive: view.isActive
        tab: view
        // A list shown again counts as a new one, not laid out until it reports its rows.
        list: viewState.body === KeyPointsBody.Cards ? cardList : null
    }

    TabTopListener {
        lectureId: view.lectureId
        target: TabTopTarget.KeyPoints
        onTop: viewState.goToTop()
    }

    ListDropBanner {
        id: dropBanner
        width: view.width
        sites: ["sectionMajors", "sectionSubsections", "coreBoxes"]
        scope: view.lectureId
        retryHandler: () => viewState.reloadSections()
    }

    OpenedOnDraw {
        id: bodyArea
        y: dropBanner.height
        width: view.width
        height: view.height - dropBanner.height
        lectureId: view.lectureId
        eligible: viewState.openedEligible

        AppLoadingPlaceholder {
            objectName: "keyPointsLoading"
            anchors.fill: parent
            visible: viewState.body === KeyPointsBody.Loading
            message: "필기노트를 불러오는 중..."
        }

        AppErrorBanner {
            objectName: "keyPointsFailed"
            anchors.fill: parent
            visible: viewState.body === KeyPointsBody.Failed
            centered: true
            message: "필기노트를 불러오지 못했어요."
            actionHandler: () => viewState.retry()
        }

        NotesEmptyResult {
            objectName: "keyPointsNoNotes"
            anchors.fill: parent
            visible: viewState.body === KeyPointsBody.NoNotes
        }

        Text {
            objectName: "keyPointsEmpty"
            anchors.fill: parent
            anchors.margins: 32
            visible: viewState.body === KeyPointsBody.Empty
            text: "이 강의는 핵심요약이 따로 없어요"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 14
            color: AppColors.textSecondary
        }

        Rectangle {
            anchors.fill: parent
            visible: viewState.body === KeyPointsBody.Cards
            color: AppColors.background

            ListView {
                id: cardList
                objectName: "keyPointsList"
                anchors.fill: parent
                clip: true
                model: viewState.cards
                topMargin: 12
                bottomMargin: view.PlayerScope.reserve + 16
                spacing: 0

                delegate: Item {
                    id: cardItem

                    required property keyPointsCard keyPoints
                    required property int index

                    width: ListView.view.width
                    implicitHeight: card.implicitHeight

                    KeyPointsCard {
                        id: card
                        width: Math.min(cardItem.width, cardItem.WideReadingScope.maxWidth)
                        x: (cardItem.width - width) / 2
                        keyPoints: cardItem.keyPoints
                        anchorRegistry: viewState.anchorRegistry
                        flash: viewState.flash
                        onTitleTapped: viewState.playCard(cardItem.index)
                        onNotesRequested: viewState.goToNotes(cardItem.index, -1)
                        onLabelTapped: point => viewState.tapPointLabel(cardItem.index, point)
                        onPointTapped: point => viewState.playPoint(cardItem.index, point)
                        onEditRequested: viewState.editCard(cardItem.index)
                        onCopyRequested: viewState.copyCard(cardItem.index)
                    }
                }

                PlayerScrollListener {
                    target: cardList
                }
            }
        }
    }
}
