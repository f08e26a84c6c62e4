pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// One section of a lecture's detailed notes as a card: the numbered title with the major's tools, then the body cut
// at its subtopics, each subtopic in a flash box under the key "i#j" with its start time. The card only lays out
// `note` and reports taps; the notes tab decides what they do.
ReadingCard {
    id: card

    property noteCard note
    property ScrollAnchorRegistry anchorRegistry: null
    property SubtopicFlashState flash: null
    // The play pulse, 0 to 1; above 0 only on the card that was just played from.
    property real pulse: 0
    property bool pressed: false
    // The lecture's notes may be edited here now.
    property bool canEdit: false

    // A tap on a playable card that no inner control took.
    signal cardTapped
    // The text of a subtopic with a start.
    signal subtopicTapped(int subtopic)
    // The heading of a subtopic with a start.
    signal subtopicHeadingTapped(int subtopic)
    signal editRequested
    signal copyRequested

    visible: !note.empty
    height: note.empty ? 0 : implicitHeight
    bottomMargin: note.empty ? 0 : 12
    topPadding: 16
    bottomPadding: 16
    scale: pressed ? 0.998 : 1

    Behavior on scale {
        NumberAnimation {
            duration: 200
            easing.type: Easing.BezierSpline
            easing.bezierCurve: AppMotion.easeInOut
        }
    }

    underlay: [
        Rectangle {
            objectName: "playPulse"
            anchors.fill: parent
            radius: 10
            color: AppColors.accent
            opacity: card.pulse * 0.08
            visible: card.pulse > 0
        },
        // Under the content and over the whole card, padding included. The inner controls take their presses for
        // themselves, so this sees only taps on the rest of the card.
        AppTapHandler {
            enabled: card.note.playable
            onTapped: card.cardTapped()
        }
    ]

    CardTitleRow {
        objectName: "noteTitleRow"
        width: parent.width
        visible: card.note.hasTitle
        title: card.note.title
        trailing: [
            NoteToolIconButton {
                objectName: "editSection"
                visible: card.note.major && card.canEdit
                icon: AppIcons.edit
                tooltip: "상세노트 고치기"
                onClicked: card.editRequested()
            },
            CopyIconButton {
                objectName: "copySection"
                visible: card.note.major
                onClicked: card.copyRequested()
            }
        ]
    }

    Item {
        width: parent.width
        height: 8
        visible: card.note.hasTitle && card.note.hasPieces
    }

    // Where a jump to the section lands: the top of the body, under the title.
    Item {
        objectName: "sectionAnchor"
        width: parent.width
        height: 0
        ScrollAnchor.anchorId: card.note.sectionAnchor ? card.note.index : undefined
        ScrollAnchor.registry: card.anchorRegistry
    }

    Repeater {
        model: NoteCardPieces {
            note: card.note
        }

        delegate: Item {
            id: piece

            required property noteCardPiece part
            required property int index
            readonly property bool subtopic: part.isSubtopic
            readonly property bool hasRest: subtopic && part.markdown !== ""

            // The card's column, which is not its parent yet while the Repeater makes it.
            width: card.contentWidth
            implicitHeight: subtopic ? flashBox.y + flashBox.height : intro.implicitHeight

            Item {
                width: parent.width
                implicitHeight: intro.implicitHeight
                visible: !piece.subtopic

                NoteMarkdown {
                    id: intro
                    objectName: "introText"
                    width: parent.width
                    text: piece.subtopic ? "" : piece.part.markdown
                    role: "bodyRelaxed"
                    bulletGap: 4
                }
                // Over the text, which would keep the press for its links otherwise.
                Item {
                    anchors.fill: parent

                    AppTapHandler {
                        enabled: card.note.playable
                        onTapped: card.cardTapped()
                    }
                }
            }

            SubtopicFlashBox {
                id: flashBox
                objectName: "subtopicBlock"
                visible: piece.subtopic
                y: piece.index === 0 ? 8 : 24
                width: parent.width
                flashKey: piece.part.anchorKey
                flash: card.flash
                outsetX: 8
                outsetY: 6
                ScrollAnchor.anchorId: piece.subtopic ? piece.part.anchorKey : undefined
                ScrollAnchor.registry: card.anchorRegistry

                Column {
                    width: parent.width

                    Item {
                        objectName: "subtopicHeadingRow"
                        width: parent.width
                        implicitHeight: Math.max(heading.implicitHeight, trailing.implicitHeight)

                        ReadingText {
                            id: heading
                            objectName: "subtopicHeading"
                            anchors.left: parent.left
                            anchors.right: trailing.left
                            anchors.rightMargin: piece.part.hasStart ? 8 : 0
                            role: "subheading"
                            color: AppColors.deepGreen
                            plainText: piece.part.heading
                        }
                        ReadingFirstLineTrailing {
                            id: trailing
                            anchors.right: parent.right
                            visible: piece.part.hasStart
                            width: piece.part.hasStart ? implicitWidth : 0
                            role: "subheading"
                            size: 18

                            Row {
                                spacing: 4

                                Text {
                                    objectName: "subtopicStart"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: piece.part.startLabel
                                    font.pixelSize: 12
                                    color: AppColors.textSecondary
                                }
                                Text {
                                    objectName: "subtopicScriptIcon"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: AppIcons.script
                                    font.family: AppIcons.family
                                    font.pixelSize: 14
                                    color: AppColors.textSecondary
                                }
                            }
                        }

                        AppTapHandler {
                            enabled: piece.part.hasStart
                            onTapped: card.subtopicHeadingTapped(piece.part.subtopic)
                        }
                    }

                    Item {
                        width: parent.width
                        height: 8
                        visible: piece.hasRest
                    }

                    Item {
                        objectName: "subtopicText"
                        width: parent.width
                        implicitHeight: rest.implicitHeight
                        visible: piece.hasRest

                        NoteMarkdown {
                            id: rest
                            width: parent.width
                            text: piece.hasRest ? piece.part.markdown : ""
                            role: "bodyRelaxed"
                            bulletGap: 4
                        }
                        // Over the text, which would keep the press for its links otherwise. Without a start the
                        // tap is the card's.
                        Item {
                            anchors.fill: parent

                            AppTapHandler {
                                enabled: piece.part.hasStart || card.note.playable
                                onTapped: {
                                    if (piece.part.hasStart)
                                        card.subtopicTapped(piece.part.subtopic);
                                    else
                                        card.cardTapped();
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
