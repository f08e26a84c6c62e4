pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The dashboard's scrolling list of lecture cards: in date sections under small grey headings when the newest come
// first, else in one box; each section's cards in one white box with dividers between them. Each signal carries the
// id of the card it is about.
Item {
    id: view

    // The dashboard list (`ProviderHandle { provider: "filteredLectures" }.notifier`).
    property alias lectures: sections.lectures
    property bool selectionMode: false
    property var selectedIds: []
    // Room the screen keeps free at the bottom edge (its inset), beyond the list's own margin.
    property real bottomInset: 0

    signal tapped(string lectureId)
    signal longPressed(string lectureId)
    signal deleteRecovered(string lectureId)
    signal discardFailedUpload(string lectureId)
    signal cancelQueuedTask(string lectureId)
    signal failureAction(string lectureId)
    // The top of the list was pulled down past `refreshPull` and let go.
    signal pulledToRefresh
    // A refresh the pull started still runs.
    property bool refreshing: false
    readonly property real refreshPull: 48

    // Laid out against the width the list is given, not the screen's.
    readonly property bool wide: width >= AppTheme.wideLayoutMinWidth
    // Cards at most 820 wide, centred.
    readonly property real sideMargin: wide ? Math.max(16, (width - 820) / 2) : 16

    function fire(lectureId: string, action: int) {
        switch (action) {
        case LectureRowAction.Tap:
            view.tapped(lectureId);
            break;
        case LectureRowAction.DiscardFailedUpload:
            view.discardFailedUpload(lectureId);
            break;
        case LectureRowAction.Delete:
            view.deleteRecovered(lectureId);
            break;
        case LectureRowAction.CancelQueuedTask:
            view.cancelQueuedTask(lectureId);
            break;
        case LectureRowAction.FailureAction:
            view.failureAction(lectureId);
            break;
        }
    }

    LectureSectionsModel {
        id: sections
        objectName: "lectureSections"
        selectionMode: view.selectionMode
        selectedIds: view.selectedIds
    }

    ListView {
        id: list
        objectName: "lectureList"
        anchors.fill: parent
        model: sections
        // A short list still moves under a drag, so the dashboard's pull-to-refresh works with few cards.
        interactive: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        topMargin: 16
        // Room for the add menu above the bottom edge.
        bottomMargin: view.bottomInset + 16 + 80
        reuseItems: false
        onDragEnded: {
            if (verticalOvershoot < -view.refreshPull)
                view.pulledToRefresh();
        }

        delegate: Item {
            id: slot

            required property string lectureId
            required property var lecture
            required property lectureRowView row
            required property bool firstInSection
            required property bool lastInSection
            required property string dateText
            required property bool selected
            required property string section

            // A section's first card carries its heading above the box.
            readonly property real headingHeight: firstInSection && section !== "" ? heading.implicitHeight + 20 : 0

            objectName: "lectureSlot"
            width: ListView.view.width
            height: headingHeight + card.implicitHeight

            Text {
                id: heading
                objectName: "sectionHeading"
                x: view.sideMargin + 4
                y: slot.headingHeight - implicitHeight - 8
                visible: slot.headingHeight > 0
                text: slot.section
                textFormat: Text.PlainText
                font.family: AppTypography.smallLabel.family
                font.pixelSize: 13
                font.weight: 600
                color: AppColors.textSecondary
            }

            LectureBoxShape {
                x: view.sideMargin
                y: slot.headingHeight
                width: slot.width - 2 * view.sideMargin
                height: card.implicitHeight
                roundTop: slot.firstInSection
                roundBottom: slot.lastInSection
                fillColor: AppColors.surface
                borderColor: AppColors.border
                borderWidth: 1
            }

            Rectangle {
                objectName: "rowDivider"
                visible: !slot.firstInSection
                x: view.sideMargin + 1
                y: slot.headingHeight
                width: slot.width - 2 * view.sideMargin - 2
                height: 1
                color: AppColors.border
            }

            LectureRow {
                id: card
                objectName: "lectureRow"
                x: view.sideMargin
                y: slot.headingHeight
                width: slot.width - 2 * view.sideMargin
                lecture: slot.lecture
                row: slot.row
                dateText: slot.dateText
                selected: slot.selected
                selectionMode: view.selectionMode
                wide: view.wide
                roundTop: slot.firstInSection
                roundBottom: slot.lastInSection
                onTapped: view.tapped(slot.lectureId)
                onLongPressed: view.longPressed(slot.lectureId)
                onButtonAction: action => view.fire(slot.lectureId, action)
            }
        }
    }

    AppSpinner {
        objectName: "refreshSpinner"
        visible: view.refreshing
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 24
        height: 24
    }
}
