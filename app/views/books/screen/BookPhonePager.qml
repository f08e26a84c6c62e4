pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A book's pills as pages side by side, swiped one at a time. A page builds when it comes into sight and its pill
// was current, or while the user swipes to it; a jump the pager makes itself builds none of the pages it passes.
// The pager follows the current pill, and a swipe that comes to rest on another page chooses that pill.
Flickable {
    id: pager

    required property BookPillHandler handler
    // One per pill (a BookPhonePill value: glance 0 … chat 4), the page's content.
    property list<Component> pages
    // The source page, whose sideways drags must not turn the pager.
    property int sourcePill: 3

    readonly property int pillCount: pageRepeater.count
    readonly property int position: handler.pillIndex
    // The page the pager stands on or is heading for.
    property int page: position
    // The current page has been placed at the pager's width once.
    property bool laidOut: false
    // A new width waits for the content width to follow before the page is placed.
    property bool placePending: false

    function moveTo(target, animated) {
        glide.stop();
        settle.stop();
        pager.page = target;
        if (!animated || width <= 0 || AppMotion.reduced) {
            contentX = target * width;
            return;
        }
        policy.beginSelfMove();
        glide.to = target * width;
        glide.start();
    }

    function place() {
        if (moving || width <= 0)
            return;
        placePending = contentWidth < (page + 1) * width;
        if (placePending)
            return;
        glide.stop();
        settle.stop();
        contentX = page * width;
        laidOut = true;
    }

    function follow() {
        policy.markCurrent(pager.handler.pill);
        if (policy.listChanged || width <= 0)
            return;
        const resting = !moving && Math.round(contentX / width) === pager.position && contentX === pager.position * width;
        if (!resting || pager.page !== pager.position)
            moveTo(pager.position, true);
    }

    objectName: "bookPhonePager"
    contentWidth: width * pillCount
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    pressDelay: 0
    clip: true
    flickDeceleration: 20000

    Component.onCompleted: {
        policy.markCurrent(handler.pill);
        place();
    }
    // The width changes before the content width follows it, and the flickable pulls a position past its content
    // back to the start: the page is placed once the content width has caught up, and no page counts as in sight
    // before that, so the first page is not built on the way.
    onWidthChanged: place()
    onContentWidthChanged: if (placePending) place()
    onPositionChanged: follow()
    // Another list of pills (key points came or went): straight to the current pill's new place, after the frame.
    Connections {
        target: pager.handler
        function onListsChanged() {
            policy.markListChanged();
            Qt.callLater(() => {
                pager.moveTo(pager.position, false);
                policy.listSettled();
            });
        }
    }
    // A swipe moves one page at most: past a fifth of a page it goes on to the next, else it goes back.
    onDraggingChanged: {
        if (dragging) {
            glide.stop();
            settle.stop();
            return;
        }
        const moved = contentX - page * width;
        const step = Math.abs(moved) > width / 5 ? (moved > 0 ? 1 : -1) : 0;
        page = Math.max(0, Math.min(pillCount - 1, page + step));
        settle.to = page * width;
        settle.start();
    }
    onMovementEnded: {
        if (!settle.running && !glide.running && contentX !== page * width) {
            settle.to = page * width;
            settle.start();
        }
    }

    PagerBuildPolicy {
        id: policy
    }

    NumberAnimation {
        id: glide
        target: pager
        property: "contentX"
        duration: 350
        easing.type: Easing.OutCubic
        onStopped: policy.endSelfMove()
    }

    NumberAnimation {
        id: settle
        target: pager
        property: "contentX"
        duration: 200
        easing.type: Easing.OutCubic
        onStopped: {
            const pill = pager.handler.pillAt(pager.page);
            if (policy.swipeChooses(pill, pager.handler.pill))
                pager.handler.tapPill(pill);
        }
    }

    Row {
        Repeater {
            id: pageRepeater
            model: pager.handler.pills

            delegate: BookPhonePage {
                required property int value
                required property string key
                required property int index

                pill: value
                objectName: "book-phone-page-" + key.replace("book_pill_", "")
                width: pager.width
                height: pager.height
                // By its index: the row places its pages only after they are made.
                inView: pager.laidOut && index * pager.width < pager.contentX + pager.width
                        && (index + 1) * pager.width > pager.contentX
                mayBuild: policy.revision >= 0 && policy.mayBuild(value)
                current: value === pager.handler.pill
                sinksSideways: value === pager.sourcePill
                // Not `?? null`: compiled ahead of time, that takes a component for undefined and gives null.
                content: value < pager.pages.length ? pager.pages[value] : null
            }
        }
    }
}
