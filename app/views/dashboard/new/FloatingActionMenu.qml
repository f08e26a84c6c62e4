pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Tavoni.App

// The "+" at the bottom right of the lecture list that starts every new lecture. Closed it is one square button;
// open it shows its items above it. It only reports: the screen runs what an item stands for.
Item {
    id: menu
    objectName: "addMenu"

    property bool selectionMode: false
    property bool youtubeEnabled: false
    property bool pdfEnabled: false
    readonly property bool open: state.open

    signal record
    signal uploadFile
    signal youtubeLink
    signal uploadPdf
    signal leaveSelection
    // After every toggle, with the new state.
    signal toggled(bool open)

    function close() {
        if (state.open)
            toggle();
    }
    function toggle() {
        state.open = !state.open;
        menu.toggled(state.open);
    }
    // An item closes the menu first, then asks for what it stands for.
    function choose(key: string) {
        toggle();
        switch (key) {
        case "pdf":
            menu.uploadPdf();
            break;
        case "youtube":
            menu.youtubeLink();
            break;
        case "file":
            menu.uploadFile();
            break;
        default:
            menu.record();
        }
    }
    function pressMain() {
        if (!menu.selectionMode || state.open)
            toggle();
        else
            menu.leaveSelection();
    }

    implicitWidth: 56
    implicitHeight: 56

    // Escape closes the open menu before the page hears it.
    EscapeLayer {
        active: state.open
        onEscaped: menu.close()
    }

    QtObject {
        id: state
        property bool open: false
    }

    QtObject {
        id: glyphs
        readonly property string add: "\ue145"
        readonly property string pdf: "\ue415"
        readonly property string youtube: "\uf06a"
        readonly property string file: "\ue2c6"
        readonly property string mic: "\ue029"
    }

    Column {
        id: items
        objectName: "addMenuItems"
        anchors.right: parent.right
        anchors.bottom: mainButton.top
        anchors.bottomMargin: 12
        spacing: 12
        visible: opacity > 0
        opacity: state.open ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: AppMotion.reduced ? 0 : 200
            }
        }

        Repeater {
            model: [
                { key: "pdf", label: "PDF 올리기", glyph: glyphs.pdf, tile: "#6366F1", shown: menu.pdfEnabled },
                { key: "youtube", label: "유튜브 링크", glyph: glyphs.youtube, tile: "#F87171", shown: menu.youtubeEnabled },
                { key: "file", label: "파일(음성·영상) 업로드", glyph: glyphs.file, tile: "#60A5FA", shown: true },
                { key: "record", label: "녹음", glyph: glyphs.mic, tile: "#10B981", shown: true }
            ]

            delegate: Item {
                id: item
                required property var modelData
                objectName: "addMenuItem_" + modelData.key
                visible: modelData.shown
                anchors.right: parent ? parent.right : undefined
                width: chip.width + 12 + 44
                height: 44
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label

                // A glow's shader comes precompiled; a drop shadow's blur is baked at run time, which alone kept
                // several megabytes of shader compiler state alive for the rest of the run.
                RectangularGlow {
                    anchors.fill: chip
                    anchors.topMargin: 1
                    anchors.bottomMargin: -1
                    glowRadius: 6
                    spread: 0
                    cornerRadius: chip.radius + glowRadius
                    color: "#22000000"
                }

                Rectangle {
                    id: chip
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipText.implicitWidth + 20
                    height: chipText.implicitHeight + 12
                    radius: 8
                    color: "white"

                    Text {
                        id: chipText
                        objectName: "addMenuItemLabel"
                        anchors.centerIn: parent
                        text: item.modelData.label
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 12
                        color: AppColors.textPrimary
                    }
                }

                Rectangle {
                    anchors.right: parent.right
                    width: 44
                    height: 44
                    radius: 10
                    color: item.modelData.tile

                    Text {
                        anchors.centerIn: parent
                        text: item.modelData.glyph
                        font.family: AppIcons.family
                        font.pixelSize: 20
                        color: "white"
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: menu.choose(item.modelData.key)

                    AppFocusRing {
                        radius: 10
                        onActivated: menu.choose(item.modelData.key)
                    }
                }
            }
        }
    }

    Rectangle {
        id: mainButton
        objectName: "addMenuButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 56
        height: 56
        radius: 16
        color: AppColors.accent
        Accessible.role: Accessible.Button
        Accessible.name: "추가"

        Text {
            anchors.centerIn: parent
            text: glyphs.add
            font.family: AppIcons.family
            font.pixelSize: 28
            color: "white"
            rotation: state.open ? 45 : 0
            Behavior on rotation {
                NumberAnimation {
                    duration: AppMotion.reduced ? 0 : 200
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: menu.pressMain()

            AppFocusRing {
                radius: mainButton.radius
                onActivated: menu.pressMain()
            }
        }
    }
}
