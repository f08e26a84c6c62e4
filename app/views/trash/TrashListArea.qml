import QtQuick
import Tavoni.App

// One of the trash's lists by its state: loading, failed with a retry, empty, or the rows in a column at most 820
// wide that a pull on the top reloads.
Item {
    id: area

    // A TrashBody.
    required property int body
    required property string emptyMessage
    property alias model: list.model
    property alias delegate: list.delegate
    readonly property real refreshPull: 48
    readonly property readingPadding pad: MaxWidthRules.readingPadding(width, 16)

    signal reload

    AppLoadingPlaceholder {
        objectName: "trashLoading"
        anchors.fill: parent
        visible: area.body === TrashBody.Loading
        message: "휴지통을 불러오는 중..."
    }
    AppErrorBanner {
        objectName: "trashFailed"
        anchors.fill: parent
        visible: area.body === TrashBody.Failed
        centered: true
        message: "휴지통을 불러오지 못했어요."
        actionLabel: "다시 시도"
        actionHandler: () => area.reload()
    }
    AppEmptyState {
        objectName: "trashEmpty"
        anchors.fill: parent
        visible: area.body === TrashBody.Empty
        icon: AppIcons.trash
        title: "휴지통이 비어있어요"
        message: area.emptyMessage
    }
    ListView {
        id: list
        objectName: "trashList"
        anchors.fill: parent
        visible: area.body === TrashBody.List
        clip: true
        spacing: 8
        topMargin: area.pad.vertical
        bottomMargin: area.pad.vertical
        // A short list still moves under a drag, so it can be pulled to refresh.
        boundsBehavior: Flickable.DragAndOvershootBounds
        onDragEnded: {
            if (verticalOvershoot < -area.refreshPull)
                area.reload();
        }
    }
    // Shown while the list is pulled down; letting go far enough reloads the list.
    AppSpinner {
        objectName: "trashPullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(area.refreshPull, -list.verticalOvershoot) / 2
        width: 24
        height: 24
        color: "#10B981"
        strokeWidth: 2.5
        visible: list.visible && list.verticalOvershoot < -8
    }
}
