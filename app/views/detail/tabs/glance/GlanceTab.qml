import QtQuick
import Tavoni.App

// The "한눈에" reading tab: the lecture's summary and its self-check questions, with the edit action when the notes
// may be edited. What it shows and the edit flow live in `GlanceTabController`.
Item {
    id: tab

    required property string lectureId
    property bool isYoutube: false
    // The glance tab is the reading tab selected: drawing it counts as opening the lecture.
    property bool isActive: false

    readonly property var controller: tabState

    GlanceTabController {
        id: tabState
        objectName: "glanceTabState"
        lectureId: tab.lectureId
        isActive: tab.isActive
        youtube: tab.isYoutube
        tab: tab
    }

    TabTopListener {
        lectureId: tab.lectureId
        target: TabTopTarget.Glance
        onTop: tabState.goToTop()
    }

    OpenedOnDraw {
        anchors.fill: parent
        lectureId: tab.lectureId
        eligible: tabState.openedEligible

        AppLoadingPlaceholder {
            objectName: "glanceLoading"
            anchors.fill: parent
            visible: tabState.body === GlanceBody.Loading
            message: "필기노트를 불러오는 중..."
        }

        AppErrorBanner {
            objectName: "glanceFailed"
            anchors.fill: parent
            visible: tabState.body === GlanceBody.Failed
            centered: true
            message: "필기노트를 불러오지 못했어요."
            actionHandler: () => tabState.retry()
        }

        NotesEmptyResult {
            objectName: "glanceEmpty"
            anchors.fill: parent
            visible: tabState.body === GlanceBody.Empty
        }

        Rectangle {
            anchors.fill: parent
            visible: tabState.body === GlanceBody.Summary
            color: AppColors.background

            Flickable {
                id: summaryView
                objectName: "glanceScroll"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: summaryColumn.height
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: summaryColumn
                    width: summaryView.width
                    topPadding: 12
                    bottomPadding: 16 + summaryView.PlayerScope.reserve

                    StudyCheckView {
                        objectName: "notesStudyCheck"
                        width: Math.min(summaryColumn.width, summaryView.WideReadingScope.maxWidth)
                        x: (summaryColumn.width - width) / 2
                        markdown: tabState.summaryMarkdown
                        lectureId: tab.lectureId
                        canEdit: tabState.canEdit
                        onEditRequested: tabState.edit()
                    }
                }

                PlayerScrollListener {
                    target: summaryView
                }
            }
        }
    }
}
