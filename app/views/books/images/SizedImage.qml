import QtQuick
import Tavoni.App

// A book image stretched to fill its box, reporting its decoded aspect (width ÷ height) and its status. A new
// address keeps the old picture until the new one is there. A base image with `showStatus` shows the loading box
// until its first picture and the error box when loading failed; an overlay never shows either.
Item {
    id: sized

    property url source
    property bool overlay: false
    property bool showStatus: false
    // The error box offers a retry; without it the box shows a document icon.
    property bool canRetry: false

    readonly property int status: d.status
    readonly property bool silent: sized.overlay || !sized.showStatus
    // The image on screen; the one loading a new address is the other.
    readonly property Image shownImage: d.front === 0 ? first : second

    signal aspectReported(real aspect)
    // A BookImageStatus value, at each change.
    signal statusReported(int status)
    signal retryRequested

    QtObject {
        id: d

        property int front: 0
        property int status: BookImageStatus.Loading
        property bool hadPicture: false

        function load(url) {
            const back = front === 0 ? second : first;
            const shown = front === 0 ? first : second;
            if (String(shown.source) === String(url))
                return;
            back.source = url;
            report(BookImageStatus.Loading);
        }

        function settled(image) {
            if (String(image.source) !== String(sized.source))
                return;
            if (image.status === Image.Ready) {
                if (image.implicitWidth > 0 && image.implicitHeight > 0)
                    sized.aspectReported(image.implicitWidth / image.implicitHeight);
                front = image === first ? 0 : 1;
                const other = image === first ? second : first;
                other.source = "";
                hadPicture = true;
                report(BookImageStatus.Ready);
            } else if (image.status === Image.Error) {
                report(BookImageStatus.Failed);
            }
        }

        function report(next) {
            if (next === status)
                return;
            status = next;
            sized.statusReported(next);
        }
    }

    onSourceChanged: d.load(sized.source)
    Component.onCompleted: d.load(sized.source)

    Image {
        id: first
        objectName: "sizedImageFirst"
        anchors.fill: parent
        visible: d.front === 0
        asynchronous: true
        // The provider keeps the decoded images itself.
        cache: false
        fillMode: Image.Stretch
        onStatusChanged: d.settled(first)
    }

    Image {
        id: second
        objectName: "sizedImageSecond"
        anchors.fill: parent
        visible: d.front === 1
        asynchronous: true
        cache: false
        fillMode: Image.Stretch
        onStatusChanged: d.settled(second)
    }

    ImageLoadingBox {
        anchors.fill: parent
        visible: !sized.silent && !d.hadPicture && d.status === BookImageStatus.Loading
    }

    ImageErrorBox {
        anchors.fill: parent
        visible: !sized.silent && d.status === BookImageStatus.Failed
        canRetry: sized.canRetry
        onRetryRequested: sized.retryRequested()
    }
}
