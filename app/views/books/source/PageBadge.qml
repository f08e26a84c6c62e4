import QtQuick
import Tavoni.App

// The current page in a dark pill at the corner of the source pages. A click turns it into a field for a printed
// page or a page number; Enter jumps there, Escape or a click elsewhere leaves it.
Rectangle {
    id: badge

    required property string label

    // The typed text, on Enter.
    signal submitted(string text)

    property bool editing: false

    function startEditing() {
        field.text = "";
        badge.editing = true;
        // The field takes the focus once it is on screen.
        Qt.callLater(() => {
            if (badge.editing)
                field.forceActiveFocus();
        });
    }

    function submit() {
        const typed = field.text;
        badge.editing = false;
        field.focus = false;
        badge.submitted(typed);
    }

    implicitWidth: (editing ? field.width : labelText.implicitWidth) + 24
    implicitHeight: (editing ? field.implicitHeight : labelText.implicitHeight) + 12
    radius: height / 2
    color: Qt.rgba(0x1B / 255, 0x1B / 255, 0x1B / 255, 0.6)

    Text {
        id: labelText
        objectName: "book-page-label"
        anchors.centerIn: parent
        visible: !badge.editing
        text: badge.label
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.Medium
        color: "white"
    }

    MouseArea {
        id: badgeArea
        objectName: "book-page-badge"
        anchors.fill: parent
        visible: !badge.editing
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: badge.startEditing()

        AppToolTip {
            visible: badgeArea.containsMouse
            text: "눌러서 쪽 이동"
        }
    }

    TextInput {
        id: field
        objectName: "book-page-jump-field"
        anchors.centerIn: parent
        width: 96
        visible: badge.editing
        font.pixelSize: 13
        font.weight: Font.Medium
        color: "white"
        selectionColor: AppColors.withOpacity("white", 0.3)
        cursorDelegate: Rectangle {
            width: 1
            color: "white"
        }
        inputMethodHints: Qt.ImhPreferNumbers
        onAccepted: badge.submit()
        Keys.onEscapePressed: field.focus = false
        onActiveFocusChanged: {
            if (!activeFocus && badge.editing)
                badge.editing = false;
        }

        Text {
            anchors.fill: parent
            visible: field.text === ""
            text: "쪽 번호"
            textFormat: Text.PlainText
            font: field.font
            color: AppColors.withOpacity("white", 0.6)
        }
    }
}
