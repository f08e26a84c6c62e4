import QtQuick
import QtQuick.Templates as T
import Tavoni.App
import Tavoni.Platform

// The search box of the dashboard header. Every edit becomes the search text as typed; the clear button and
// Escape empty both, Escape also leaves the field; when the search text empties elsewhere (another view, another
// user) the field empties with it.
Rectangle {
    id: box
    objectName: "lectureSearchField"

    implicitWidth: 220
    implicitHeight: 32
    radius: 8
    color: AppColors.inputFill
    border.width: input.activeFocus ? 1 : 0
    border.color: AppColors.accent

    ProviderHandle {
        id: search
        provider: "lectureSearch"
    }

    readonly property LectureSearchNotifier notifier: search.notifier as LectureSearchNotifier
    readonly property string searchText: notifier ? notifier.text : ""

    function clear() {
        input.clear();
        if (notifier)
            notifier.clear();
    }

    onSearchTextChanged: {
        if (searchText === "" && input.text !== "")
            input.clear();
    }
    Component.onCompleted: input.text = searchText

    Text {
        id: magnifier
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        text: AppIcons.search
        font.family: AppIcons.family
        font.pixelSize: 16
        color: AppColors.textSecondary
    }

    T.TextField {
        id: input
        objectName: "lectureSearchInput"
        anchors.left: magnifier.right
        anchors.leftMargin: 6
        anchors.right: clearButton.visible ? clearButton.left : parent.right
        anchors.rightMargin: clearButton.visible ? 0 : 8
        anchors.verticalCenter: parent.verticalCenter
        padding: 0
        implicitHeight: contentHeight
        font: AppTypography.smallLabel.font
        color: AppColors.textPrimary
        selectionColor: AppColors.withOpacity(AppColors.accent, 0.3)
        selectedTextColor: color
        inputMethodHints: Qt.ImhNoPredictiveText
        EnterKey.type: Qt.EnterKeySearch
        // Filters on what the field shows, the syllable still being composed included.
        onDisplayTextChanged: {
            if (box.notifier && box.notifier.text !== displayText)
                box.notifier.text = displayText;
        }
        Keys.onEscapePressed: event => {
            box.clear();
            input.focus = false;
            event.accepted = true;
        }

        Text {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.length === 0 && input.preeditText === ""
            text: "강의 검색"
            elide: Text.ElideRight
            font: input.font
            color: AppColors.textHint
        }
    }

    NoteToolIconButton {
        id: clearButton
        objectName: "lectureSearchClear"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 28
        implicitHeight: 28
        visible: box.searchText !== ""
        icon: AppIcons.clear
        tooltip: "검색어 지우기"
        onClicked: box.clear()
    }
}
