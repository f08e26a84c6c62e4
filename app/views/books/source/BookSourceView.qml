pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavoni.App

// The source tab of a book: every PDF page as an image, one under the other, to scroll, zoom and pan; a badge with
// the current page that takes a typed page, the way back to where a page was opened from, and the contents drawer.
// Page tops and heights are known before any image, so a jump anywhere is direct and only the pages in view are
// built.
Item {
    id: view

    required property string bookId

    readonly property SourceViewController controller: source
    readonly property SourcePagesLayout pagesLayout: pages

    // Zooms to `value`, keeping the point at `anchor` (in the view) where it is.
    function zoomAround(value, anchor) {
        view.scrollTo(pages.zoomTo(value, anchor, Qt.point(flick.contentX, flick.contentY)));
    }

    function scrollTo(offset) {
        if (!offset)
            return;
        flick.contentX = offset.x;
        flick.contentY = offset.y;
        view.followScroll();
    }

    // Where a gesture's handler saw its point `at`, in the view.
    function anchorOf(handler, at) {
        return handler.parent.mapToItem(view, at.x, at.y);
    }

    function followScroll() {
        source.followScroll(pages.mostVisible(source.page, flick.contentY));
    }

    function placeFirst() {
        const first = pages.takeFirstOffset();
        if (first !== undefined) {
            flick.contentY = first;
            view.followScroll();
        }
    }

    SourceViewController {
        id: source
        objectName: "bookSourceState"
        lectureId: view.bookId
        tab: view
        onScrollRequested: page => {
            flick.contentY = pages.offsetOfPage(page);
            view.followScroll();
        }
    }

    SourceViewControls {
        id: controls
        objectName: "bookSourceControls"
        lectureId: view.bookId
        tab: view
        pagesLayout: pages
        wideReading: view.WideReadingScope.inside
        wideOpen: view.DetailLayoutScope.layout ? view.DetailLayoutScope.layout.shape === DetailShape.WideOpen : false
        onPageChosen: page => source.scrollToPage(page)
        onZoomKey: zoom => view.zoomAround(zoom, Qt.point(view.width / 2, view.height / 2))
    }

    SourcePagesLayout {
        id: pages
        viewWidth: view.width
        viewHeight: view.height
        wide: view.WideReadingScope.inside
        pageCount: source.pageCount
        initialPage: source.initialPage
        currentPage: source.page
        scrollY: flick.contentY
        onGeometryChanged: view.placeFirst()
        onRelaid: y => {
            flick.contentY = y;
            view.followScroll();
        }
    }

    SourcePageWindow {
        id: pageWindow
        layout: pages
        scrollY: flick.contentY
    }

    AppEmptyState {
        objectName: "bookSourceEmpty"
        anchors.fill: parent
        visible: source.pageCount < 1
        icon: AppIcons.pdfFile
        title: "쪽 그림이 아직 없어요"
        message: "PDF 정리가 끝나면 원문을 볼 수 있어요."
        animate: true
    }

    Rectangle {
        anchors.fill: parent
        visible: source.pageCount >= 1
        color: "#F2F2F2"

        Flickable {
            id: flick
            objectName: "bookSourcePages"
            anchors.fill: parent
            clip: true
            contentWidth: width + pages.maxScrollX
            contentHeight: pages.totalHeight
            flickableDirection: pages.maxScrollX > 0 ? Flickable.HorizontalAndVerticalFlick : Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            onContentYChanged: view.followScroll()

            // Control with the wheel zooms where a touchpad sends no zoom of its own.
            WheelHandler {
                id: wheelZoom
                objectName: "bookSourceWheelZoom"
                acceptedModifiers: Qt.ControlModifier
                onWheel: event => view.scrollTo(pages.wheelZoom(event.angleDelta.y, view.anchorOf(wheelZoom, wheelZoom.point.position),
                                                                 Qt.point(flick.contentX, flick.contentY)))
            }

            // A touchpad's own zoom, where the platform delivers it.
            PinchHandler {
                id: touchpadZoom
                objectName: "bookSourceTouchpadZoom"
                target: null
                acceptedDevices: PointerDevice.TouchPad
                onActiveChanged: active ? pages.beginPinch(2) : pages.endPinch()
                onActiveScaleChanged: view.scrollTo(pages.pinchTo(activeScale, view.anchorOf(touchpadZoom, touchpadZoom.centroid.position),
                                                                  Qt.point(flick.contentX, flick.contentY)))
            }

            // Two fingers on a touch screen; one finger scrolls.
            PinchHandler {
                id: pinch
                objectName: "bookSourcePinch"
                target: null
                acceptedDevices: PointerDevice.TouchScreen | PointerDevice.Stylus
                minimumPointCount: 2
                // The pages must not take a pinch back as a scroll once it zooms.
                grabPermissions: PointerHandler.CanTakeOverFromAnything
                onActiveChanged: active ? pages.beginPinch(2) : pages.endPinch()
                onActiveScaleChanged: view.scrollTo(pages.pinchTo(activeScale, view.anchorOf(pinch, pinch.centroid.position),
                                                                  Qt.point(flick.contentX, flick.contentY)))
            }

            TapHandler {
                id: doubleTap
                objectName: "bookSourceDoubleTap"
                // Only watches for the second tap: the pages keep the press to scroll and the pinch to zoom.
                gesturePolicy: TapHandler.DragThreshold
                onDoubleTapped: eventPoint => view.zoomAround(pages.toggledZoom(),
                                                              view.anchorOf(doubleTap, eventPoint.position))
            }

            Repeater {
                model: pageWindow

                delegate: Item {
                    id: slot

                    required property int pageNo
                    required property real pageTop
                    required property real pageHeight

                    objectName: "book-page-" + slot.pageNo
                    x: (pages.contentWidth - pages.pageWidth) / 2
                    y: slot.pageTop
                    width: pages.pageWidth
                    height: slot.pageHeight

                    BookPageTile {
                        anchors.fill: parent
                        bookId: view.bookId
                        pageNo: slot.pageNo
                        aspects: pages.aspects
                        showLarge: pages.showLarge
                        largeWidth: pages.largeWidth
                    }
                }
            }

            ScrollBar.vertical: ScrollBar {
                objectName: "book-source-vbar"
                policy: ScrollBar.AsNeeded
            }
            ScrollBar.horizontal: ScrollBar {
                objectName: "book-source-hbar"
                policy: ScrollBar.AsNeeded
            }
        }
    }

    Column {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: source.pageCount >= 1
        spacing: 8

        PageBadge {
            anchors.right: parent.right
            label: source.pageLabel
            onSubmitted: text => source.jumpTyped(text)
        }
        ReturnButton {
            objectName: "bookSourceReturn"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: controls.returnShown
            label: controls.returnText
            maximumWidth: view.width - 32
            onTapped: controls.goBack()
        }
    }

    TocDrawerShell {
        objectName: "bookSourceTocDrawer"
        anchors.fill: parent
        // Without pages only the empty state shows: there is nothing to jump to.
        visible: controls.hasChapters && source.pageCount > 0
        open: visible && controls.tocOpen
        onCloseRequested: controls.closeToc()

        BookTocPanel {
            objectName: "bookSourceToc"
            anchors.fill: parent
            visible: controls.tocBuilt
            bookId: view.bookId
            greySectionsWithoutPage: true
            showSections: true
            model: controls.tocBuilt ? controls.chapters : null
            onPicked: (chapterNo, sectionIndex) => controls.pickToc(chapterNo, sectionIndex)
        }
    }
}
