pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// "/detail/<id>/edit": the note editor over a lecture's screen. A header with the back button and the title, the
// editor in a column kept to the reading width, and the audio bar below unless the lecture is a video. The
// controller holds the editing base and the flows; back asks it first.
Rectangle {
    id: page

    required property RoutePage route

    // Sized by binding, not anchors: the router's page stack animates its pages and refuses anchored ones.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: AppColors.background
    objectName: "noteEditPage"

    NoteEditPageController {
        id: editing
        objectName: "noteEditPageController"
        route: page.route
    }

    Binding {
        target: page.route
        property: "blocksPop"
        value: editing.blocksPop
    }
    Connections {
        target: page.route
        function onPopBlocked() {
            editing.leave();
        }
    }

    Rectangle {
        id: header
        width: page.width
        height: 56
        color: AppColors.surface

        MacWindowDragArea {
            anchors.fill: parent

            Row {
                anchors.fill: parent

                MacWindowControlsGap {
                    gap: 16
                }
                AppIconButton {
                    objectName: "noteEditBack"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: AppIcons.back
                    iconSize: 24
                    minimumSize: 44
                    tooltip: "뒤로가기"
                    tint: AppColors.textPrimary
                    onClicked: editing.leave()
                }
                Text {
                    objectName: "noteEditTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: editing.title
                    textFormat: Text.PlainText
                    font: AppTypography.reweighted(AppTypography.bodyLarge, 700).font
                    color: AppColors.textPrimary
                }
            }
        }
    }

    Flickable {
        id: body
        objectName: "noteEditBody"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: page.width
        clip: true
        contentWidth: width
        contentHeight: column.height + 2 * column.pad.vertical
        boundsBehavior: Flickable.StopAtBounds
        interactive: !editing.busy

        Column {
            id: column

            readonly property readingPadding pad: MaxWidthRules.readingPadding(body.width, 16)

            x: pad.horizontal
            y: pad.vertical
            width: body.width - 2 * pad.horizontal

            // Made anew for every generation, so that after another device's version was taken over the fields
            // start from it.
            Repeater {
                model: editing.majorEditor ? [editing.generation] : []

                NoteMajorEditor {
                    objectName: "noteMajorEditor"
                    width: column.width
                    model: editing.majorEditor
                    busy: editing.busy
                    restoreOffered: editing.restoreOffered
                    canRestore: editing.canRestore
                    onRestoreRequested: editing.restore()
                }
            }

            Repeater {
                model: editing.glance ? [editing.generation] : []

                StudyCheckEditor {
                    objectName: "noteStudyCheckEditor"
                    width: column.width
                    markdown: editing.studyMarkdown
                    busy: editing.busy
                    draftAttached: editing.draftAttached
                    onDirtyChanged: dirty => editing.setHasChanges(dirty)
                    onSaveRequested: text => editing.saveStudyCheck(text)
                    onCancelRequested: editing.leave()
                }
            }
        }

        // While an action runs nothing in the body takes input.
        MouseArea {
            width: body.contentWidth
            height: body.contentHeight
            visible: editing.busy
            hoverEnabled: true
            preventStealing: true
        }
    }

    // A video lecture plays in its own screen's player, so its editor has no bar.
    Item {
        id: footer
        anchors.bottom: page.bottom
        width: page.width
        height: player.count > 0 ? player.itemAt(0).implicitHeight + 24 : 0

        Repeater {
            id: player
            model: editing.isYoutube ? 0 : 1

            AudioPlayerBar {
                objectName: "noteEditPlayer"
                x: 16
                y: 12
                width: footer.width - 32
            }
        }
    }
}
