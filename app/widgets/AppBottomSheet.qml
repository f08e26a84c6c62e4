import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavoni.App

// The app's modal bottom sheet: a drag handle, a title and a scrolling body rising from the bottom of the
// window. A click on the barrier, Escape or a downward drag dismisses it with none; the body closes it with a
// value by emitting its own `done(var value)` signal. With `snapFractions` the sheet's height is a fraction of the
// window's that a drag changes and that settles at one of them when let go (or closes, dragged low enough).
T.Popup {
    id: sheet

    property string title
    // Made inside the sheet; not from a file with `pragma ComponentBehavior: Bound` (Qt 6.4's Loader refuses it).
    property Component body: null
    readonly property alias bodyItem: bodyLoader.item
    // A body declared in place by a sheet built on this one, instead of `body`.
    property alias bodyItems: bodyHolder.data
    // Items under the scrolling body that stay in place, such as a closing button.
    property alias footerItems: footerHolder.data
    // The sheet may grow to the window's full height; otherwise it stops at 9/16 of it.
    property bool isScrollControlled: false
    // Heights the sheet settles at, as ascending fractions of the window's; none sizes it by its content.
    property list<real> snapFractions: []
    // The height it opens at, with snap fractions.
    property real initialFraction: 0.5
    readonly property bool snaps: snapFractions.length > 0
    // The height now, with snap fractions; a drag changes it.
    property real fraction: initialFraction

    // The sheet has closed with `value`, undefined when it was dismissed.
    signal finished(var value)

    property var closedWith: undefined
    function closeWith(value) {
        closedWith = value;
        close();
    }
    onClosed: finished(closedWith)

    readonly property real heightLimit: isScrollControlled ? parent.height : parent.height * 9 / 16
    // How far a downward drag has pulled the sheet from its place.
    property real dragOffset: 0

    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(parent.width, 640)
    height: snaps ? parent.height * fraction : Math.min(implicitHeight, heightLimit)
    implicitHeight: column.implicitHeight
    x: (parent.width - width) / 2
    y: parent.height - height + dragOffset

    T.Overlay.modal: Rectangle {
        objectName: "sheetBarrier"
        color: AppColors.withOpacity("black", 0.54)
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: AppMotion.reduced ? 0 : 200
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: AppMotion.reduced ? 0 : 200
        }
    }

    Behavior on fraction {
        enabled: !AppMotion.reduced && !sheet.dragging
        NumberAnimation {
            duration: 200
            easing.type: Easing.OutCubic
        }
    }
    property bool dragging: false
    property real fractionAtPress: initialFraction

    // A drag let go at `velocity` (window heights per second, positive upwards).
    function settle(velocity) {
        const target = AppSheetSnap.settle(fraction, velocity, snapFractions);
        if (target <= 0)
            close();
        else
            fraction = target;
    }

    // Top corners round, bottom corners square.
    background: Item {
        clip: true

        // A downward drag anywhere on the sheet follows the pointer and dismisses it past a third of its height;
        // with snap fractions a drag either way resizes the sheet.
        DragHandler {
            target: null
            xAxis.enabled: false
            onCentroidChanged: {
                if (!active)
                    return;
                const moved = centroid.scenePosition.y - centroid.scenePressPosition.y;
                if (sheet.snaps)
                    sheet.fraction = Math.max(0, Math.min(sheet.snapFractions[sheet.snapFractions.length - 1],
                        sheet.fractionAtPress - moved / sheet.parent.height));
                else
                    sheet.dragOffset = Math.max(0, moved);
            }
            onActiveChanged: {
                if (sheet.snaps) {
                    sheet.dragging = active;
                    if (active)
                        sheet.fractionAtPress = sheet.fraction;
                    else
                        sheet.settle(-centroid.velocity.y / sheet.parent.height);
                    return;
                }
                if (!active && sheet.dragOffset > sheet.height / 3)
                    sheet.close();
                if (!active)
                    sheet.dragOffset = 0;
            }
        }

        Rectangle {
            width: parent.width
            height: parent.height + 24
            radius: 24
            color: AppColors.surface
        }
    }

    // The popup's own content item holds the layout, so nothing with an id sits in a deferred property.
    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        // The handle keeps a band of its own, 12 px above and below, that a scrolled body never runs into.
        Rectangle {
            objectName: "sheetHandle"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            implicitWidth: 36
            implicitHeight: 4
            radius: 999
            color: AppColors.border
        }

        Text {
            objectName: "sheetTitle"
            visible: sheet.title !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 4
            Layout.bottomMargin: 16
            text: sheet.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: AppTypography.titleMedium.font
            color: AppTypography.titleMedium.color
        }

        Rectangle {
            visible: sheet.title !== ""
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppColors.softBorder
        }

        // The body scrolls without overscroll when it does not fit, and gives way first.
        Flickable {
            id: scroller
            objectName: "sheetScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            Layout.minimumHeight: 0
            contentWidth: width
            contentHeight: bodyLoader.implicitHeight + bodyHolder.implicitHeight + 16 + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Loader {
                id: bodyLoader
                x: 24
                y: 16
                width: scroller.width - 48
                sourceComponent: sheet.body
            }
            Column {
                id: bodyHolder
                x: 24
                y: 16 + bodyLoader.implicitHeight
                width: scroller.width - 48
            }
        }

        Column {
            id: footerHolder
            Layout.fillWidth: true
        }
    }

    Connections {
        target: bodyLoader.item
        ignoreUnknownSignals: true
        function onDone(value) {
            sheet.closeWith(value);
        }
    }
}
