pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A lecture's detailed notes: one card per section when their major headings match the lecture's sections, else the
// whole text. The card of the section being played is kept in view while the lecture plays; taps on a card play from
// it or open the script. The state, the follow and the taps live in `NotesTabController`.
Item {
    id: tab

    required property string lectureId
    property bool isYoutube: false
    // The notes tab is the reading tab selected: drawing it counts as opening the lecture.
    property bool isActive: false

    readonly property NotesTabController controller: tabState
    // The cards shown pressed, as a list QML can search.
    readonly property var pressedCards: tabState.pressedCards

    NotesTabController {
        id: tabState
        objectName: "notesTabState"
        lectureId: tab.lectureId
        youtube: tab.isYoutube
        tab: tab
        // A list shown again counts as a new one, not laid out until it reports its rows.
        list: tabState.body === NotesTabBody.Cards ? cardList : null
    }

    TabTopListener {
        lectureId: tab.lectureId
        target: TabTopTarget.Notes
        onTop: tabState.goToTop()
    }

    ListDropBanner {
        id: dropBanner
        width: tab.width
        sites: ["sectionMajors", "sectionSubsections", "coreBoxes"]
        scope: tab.lectureId
        retryHandler: () => tabState.reloadSections()
    }

    OpenedOnDraw {
        id: bodyArea
        y: dropBanner.height
        width: tab.width
        height: tab.height - dropBanner.height
        lectureId: tab.lectureId
        eligible: tab.isActive && tabState.notesShown

        AppLoadingPlaceholder {
            objectName: "notesLoading"
            anchors.fill: parent
            visible: tabState.body === NotesTabBody.Loading
            message: "필기노트를 불러오는 중..."
        }

        AppErrorBanner {
            objectName: "notesFailed"
            anchors.fill: parent
            visible: tabState.body === NotesTabBody.Failed
            centered: true
            message: "필기노트를 불러오지 못했어요."
            actionHandler: () => tabState.retryNotes()
        }

        NotesEmptyResult {
            objectName: "notesEmpty"
            anchors.fill: parent
            visible: tabState.body === NotesTabBody.Empty
        }

        Text {
            objectName: "notesBlank"
            anchors.centerIn: parent
            visible: tabState.body === NotesTabBody.Blank
            text: "이 강의의 상세노트가 없어요."
            font.pixelSize: 14
            color: AppColors.textSecondary
        }

        // Notes whose headings match nothing: the text as it stands, without follow or actions.
        Flickable {
            id: wholeView
            objectName: "notesWhole"
            anchors.fill: parent
            visible: tabState.body === NotesTabBody.Whole
            clip: true
            contentWidth: width
            contentHeight: wholeColumn.height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: wholeColumn
                width: wholeView.width
                topPadding: 24
                bottomPadding: 24 + wholeView.PlayerScope.reserve

                NoteMarkdown {
                    objectName: "notesWholeText"
                    x: (parent.width - width) / 2
                    width: Math.min(parent.width - 48, wholeView.WideReadingScope.inside
                                    ? wholeView.WideReadingScope.textMaxWidth : Infinity)
                    text: tabState.body === NotesTabBody.Whole ? tabState.markdown : ""
                    role: "bodyRelaxed"
                }
            }

            PlayerScrollListener {
                target: wholeView
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: tabState.body === NotesTabBody.Cards
            color: AppColors.background

            ListView {
                id: cardList
                objectName: "notesList"
                anchors.fill: parent
                clip: true
                model: tabState.cards
                topMargin: 12
                bottomMargin: tab.PlayerScope.reserve + 16
                spacing: 0

                delegate: Item {
                    id: cardItem

                    required property noteCard note
                    required property int index

                    width: ListView.view.width
                    implicitHeight: card.note.empty ? 0 : card.implicitHeight + 12

                    NoteSectionCard {
                        id: card
                        visible: !card.note.empty
                        width: Math.min(cardItem.width, cardItem.WideReadingScope.maxWidth)
                        x: (cardItem.width - width) / 2
                        note: cardItem.note
                        anchorRegistry: tabState.anchorRegistry
                        flash: tabState.flash
                        pulse: tabState.pulseCard === cardItem.index ? pulse.value : 0
                        pressed: tab.pressedCards.indexOf(cardItem.index) >= 0
                        canEdit: tabState.canEdit
                        onCardTapped: tabState.playCard(cardItem.index)
                        onSubtopicTapped: subtopic => tabState.playSubtopic(cardItem.index, subtopic)
                        onSubtopicHeadingTapped: subtopic => tabState.openScript(cardItem.index, subtopic)
                        onEditRequested: tabState.editCard(cardItem.index)
                        onCopyRequested: tabState.copyCard(cardItem.index)
                    }
                }

                PlayerScrollListener {
                    target: cardList
                }
            }
        }
    }

    // The pulse of a card played from: up quickly, then fading out, 800 ms in all.
    QtObject {
        id: pulse

        property real value: 0
    }

    SequentialAnimation {
        id: pulseAnimation

        NumberAnimation {
            target: pulse
            property: "value"
            from: 0
            to: 1
            duration: 200
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: pulse
            property: "value"
            to: 0
            duration: 600
            easing.type: Easing.InCubic
        }
    }

    Connections {
        target: tabState

        function onPulseChanged() {
            pulseAnimation.restart();
        }
    }
}
