pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A row of pills that scrolls sideways, brings the selected pill to its centre and fades out at its right edge while
// more of it lies beyond; up to two overlay buttons stand after it.
Rectangle {
    id: bar

    // A list model with the roles `key` (the pill's objectName) and `label`, or an array of objects with those.
    property var items: []
    property int selectedIndex: 0
    // Stands in the last slot; a labelled overlay only fits the wide tab bar, so its slot stays empty here.
    property AppTabBarOverlay overlay: null
    // Stands in a slot of its own before `overlay`'s.
    property AppTabBarOverlay extraOverlay: null

    readonly property bool fadeRight: DetailBars.pillRowFadesRight(row.contentX, row.contentWidth, row.width)
    // The selection last brought into view; -1 until the first, and again after the pills changed in number.
    property int revealed: -1
    property int shownCount: 0

    signal tapped(int index)

    implicitHeight: Math.max(44, pills.implicitHeight + 12)
    color: AppColors.surface

    function reveal() {
        if (bar.selectedIndex >= 0 && bar.selectedIndex < pillRepeater.count)
            bar.centre(pillRepeater.itemAt(bar.selectedIndex));
    }
    // Typed, so the compiled code reads the pill as an item (Qt 6.4 misreads an untyped local holding one).
    function centre(chosen: Item) {
        if (!chosen)
            return;
        const first = bar.revealed < 0;
        bar.revealed = bar.selectedIndex;
        revealMotion.stop();
        revealMotion.to = DetailBars.pillRowCentredX(chosen.x, chosen.width, row.width, row.contentWidth);
        revealMotion.duration = DetailBars.pillRevealDuration(first, AppMotion.reduced);
        if (revealMotion.duration === 0)
            row.contentX = revealMotion.to;
        else
            revealMotion.start();
    }
    function revealWhenNew() {
        if (pillRepeater.count !== bar.shownCount) {
            bar.shownCount = pillRepeater.count;
            bar.revealed = -1;
        }
        if (bar.selectedIndex !== bar.revealed)
            Qt.callLater(bar.reveal);
    }

    onSelectedIndexChanged: revealWhenNew()
    onItemsChanged: revealWhenNew()
    onWidthChanged: if (revealed < 0) revealWhenNew()
    Component.onCompleted: revealWhenNew()

    Flickable {
        id: row
        objectName: "pillRow"
        anchors.left: parent.left
        anchors.right: slots.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        contentWidth: pills.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: pills
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 12
            rightPadding: 12
            spacing: 4

            Repeater {
                id: pillRepeater
                model: bar.items
                onCountChanged: bar.revealWhenNew()

                Rectangle {
                    id: pill

                    required property var model
                    required property int index
                    // A list model's row carries the roles; an array's entry is its modelData.
                    readonly property var entry: model.modelData === undefined ? model : model.modelData
                    readonly property bool selected: index === bar.selectedIndex

                    objectName: entry.key
                    implicitWidth: label.implicitWidth + 24
                    implicitHeight: label.implicitHeight + 12
                    radius: height / 2
                    color: selected ? AppColors.inputFill : "transparent"

                    Accessible.role: Accessible.PageTab
                    Accessible.name: entry.label
                    Accessible.selected: selected

                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: pill.entry.label
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font: AppTypography.reweighted(AppTypography.smallLabel, pill.selected ? 600 : 500).font
                        color: pill.selected ? AppColors.textPrimary : AppColors.textSecondary
                    }
                    AppTapHandler {
                        onTapped: bar.tapped(pill.index)
                    }
                }
            }
        }

        NumberAnimation {
            id: revealMotion
            target: row
            property: "contentX"
            easing.type: Easing.OutCubic
        }
    }

    // Fades the row's last 28 pixels into the bar while more pills lie beyond the edge.
    Rectangle {
        objectName: "pillFade"
        visible: bar.fadeRight
        anchors.right: row.right
        anchors.top: row.top
        anchors.bottom: row.bottom
        width: 28
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: AppColors.withOpacity(bar.color, 0)
            }
            GradientStop {
                position: 1
                color: bar.color
            }
        }
    }

    Row {
        id: slots
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        PillBarOverlaySlot {
            visible: bar.extraOverlay !== null
            overlay: bar.extraOverlay
            height: parent.height
        }
        PillBarOverlaySlot {
            objectName: "pillOverlaySlot"
            overlay: bar.overlay !== null && bar.overlay.label === "" ? bar.overlay : null
            height: parent.height
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 0.5
        color: AppColors.border
    }
}
