pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A lecture's script: grouped under the majors of its notes when some major has subsections, else one row per
// segment. The segment being heard is outlined and kept in view while the lecture plays; a tap on a row plays the
// lecture from there. The state, the follow and the taps live in `ScriptTabController`.
Item {
    id: tab

    required property string lectureId
    // The lecture's video link for a video lecture; empty for any other.
    property string youtubeSource: ""

    readonly property ScriptTabController controller: tabState
    // The segments shown pressed and outlined strongly, as lists QML can search.
    readonly property var pressedIds: tabState.pressedIds
    readonly property var flashingIds: tabState.flashingIds

    ScriptTabController {
        id: tabState
        objectName: "scriptTabState"
        lectureId: tab.lectureId
        youtube: tab.youtubeSource !== ""
        tab: tab
        // A list shown again counts as a new one, not laid out until it reports its rows.
        list: tabState.body === ScriptBody.List ? scriptList : null
    }

    TabTopListener {
        lectureId: tab.lectureId
        target: TabTopTarget.Script
        onTop: tabState.goToTop()
    }

    ListDropBanner {
        id: dropBanner
        width: tab.width
        sites: ["scriptSegments", "scriptWords", "sectionMajors", "sectionSubsections"]
        scope: tab.lectureId
        retryHandler: () => tabState.reloadAll()
    }

    Item {
        id: bodyArea
        y: dropBanner.height
        width: tab.width
        height: tab.height - dropBanner.height

        AppLoadingPlaceholder {
            objectName: "scriptLoading"
            anchors.fill: parent
            visible: tabState.body === ScriptBody.Loading
            message: "스크립트를 불러오는 중..."
        }

        AppErrorBanner {
            objectName: "scriptFailed"
            anchors.fill: parent
            visible: tabState.body === ScriptBody.Failed
            centered: true
            message: "스크립트를 불러오지 못했어요."
            actionHandler: () => tabState.retryScript()
        }

        Column {
            objectName: "scriptEmpty"
            anchors.centerIn: parent
            width: parent.width - 48
            visible: tabState.body === ScriptBody.Empty
            spacing: 12

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppIcons.audioFile
                font.family: AppIcons.family
                font.pixelSize: 40
                color: AppColors.textSecondary
                Accessible.name: "오디오 파일"
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "강의를 녹음하면 AI가 정리한 스크립트가 여기 나와요"
                font.pixelSize: 14
                color: AppColors.textSecondary
            }
        }

        AppEmptyState {
            objectName: "scriptNotDownloaded"
            anchors.fill: parent
            visible: tabState.body === ScriptBody.NotDownloaded
            title: "스크립트를 아직 받지 못했어요"
            message: "인터넷에 연결되면 받아와요"
            actionLabel: "다시 받기"
            actionHandler: () => tabState.reloadAll()
        }

        ListView {
            id: scriptList
            objectName: "scriptList"
            anchors.fill: parent
            visible: tabState.body === ScriptBody.List
            clip: true
            model: tabState.grouped ? tabState.majors : tabState.lines
            topMargin: tabState.grouped ? 12 : 16
            bottomMargin: tab.PlayerScope.reserve + 16
            delegate: tabState.grouped ? majorDelegate : rowDelegate

            PlayerScrollListener {
                target: scriptList
            }
        }
    }

    Component {
        id: majorDelegate

        Item {
            id: majorItem

            required property scriptMajor major
            required property int index

            width: ListView.view.width
            implicitHeight: card.implicitHeight

            ScriptMajorCard {
                id: card
                width: Math.min(majorItem.width, majorItem.WideReadingScope.maxWidth)
                x: (majorItem.width - width) / 2
                major: majorItem.major
                currentSegmentId: tabState.currentSegmentId
                currentWordIndex: tabState.currentWordIndex
                pressedIds: tab.pressedIds
                flashingIds: tab.flashingIds
                anchorRegistry: tabState.anchorRegistry
                flash: tabState.arrivalFlash
                onCopyRequested: tabState.copyMajor(majorItem.index)
                onSegmentTapped: (segmentId, wordIndex) => tabState.tapSegment(segmentId, wordIndex)
            }
        }
    }

    Component {
        id: rowDelegate

        Item {
            id: rowItem

            required property scriptLine line

            // 16 at each side, and no wider than a line of reading text with the row's own inset.
            readonly property real cap: WideReadingScope.inside ? WideReadingScope.textMaxWidth + 16 : Infinity

            width: ListView.view.width
            implicitHeight: row.implicitHeight

            ScriptSegmentRow {
                id: row
                objectName: "segmentRow"
                width: Math.min(rowItem.width - 32, rowItem.cap)
                x: 16 + (rowItem.width - 32 - width) / 2
                start: rowItem.line.start
                segmentText: rowItem.line.text
                words: rowItem.line.words
                isCurrent: rowItem.line.id === tabState.currentSegmentId
                wordIndex: tabState.currentWordIndex
                pressed: tab.pressedIds.indexOf(rowItem.line.id) >= 0
                flashing: tab.flashingIds.indexOf(rowItem.line.id) >= 0
                onTapped: wordIndex => tabState.tapSegment(rowItem.line.id, wordIndex)
            }
        }
    }
}
