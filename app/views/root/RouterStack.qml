import QtQuick
import QtQuick.Templates as T
import Tavoni.App
import Tavoni.Platform

// Shows a router's stack as it changes: each page is made from its route's view with the page as `route`.
// Pages change with the app's page transition, a whole new stack as well as a pushed page.
AppStackView {
    id: stack

    required property Router router

    // The back keys and the mouse's back button are the user's back: the router pops the page or tells the page
    // that has something of its own to close. An item in front that uses the key (a search field's Escape, a
    // popup) takes it first; the stack only hears what nothing took. Escape first closes the page's open drawer
    // or menu, then takes the focus from the page's field, and only then goes back.
    focus: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape && escapeOrder.escape(stack.currentItem)) {
            event.accepted = true;
            return;
        }
        const backKey = event.key === Qt.Key_Escape || event.key === Qt.Key_Back || event.matches(StandardKey.Back);
        event.accepted = backKey && stack.router.back();
    }
    EscapeOrder {
        id: escapeOrder
    }
    // Watches the mouse's back button over the whole stack without taking presses from the page's controls.
    TapHandler {
        acceptedButtons: Qt.BackButton
        gesturePolicy: TapHandler.DragThreshold
        onTapped: stack.router.back()
    }
    // A closed popup leaves the keyboard with the window itself, where no page hears it; the stack takes it back.
    Connections {
        target: stack.Window.window
        function onActiveFocusItemChanged() {
            const window = stack.Window.window;
            if (window.activeFocusItem === null || window.activeFocusItem === window.contentItem)
                stack.forceActiveFocus();
        }
    }

    // The page's view with its properties, as the stack takes it. A view that fails to build still takes its place
    // on the stack, as the error surface, so the stack stays in step with the router and the user can close it.
    // The failure itself goes to the log.
    function entryOf(page) {
        const view = stack.viewOf(page.view);
        if (view.status === Component.Error) {
            console.warn("page " + page.name + " failed to build: " + view.errorString());
            return [buildError, {
                    "route": page
                }];
        }
        return [view, {
                "route": page
            }];
    }

    // The stack does not own a component handed to it, so the garbage collector could take one while its page still
    // shows, and a later pop would read it; each view's component stays here for the stack's life.
    property var views: ({})
    function viewOf(url) {
        const key = url.toString();
        if (!stack.views[key])
            stack.views[key] = Qt.createComponent(url);
        return stack.views[key];
    }

    function show(page, operation) {
        const entry = entryOf(page);
        stack.push(entry[0], entry[1], operation);
    }

    Component {
        id: buildError

        BuildErrorPage {}
    }

    // Shows the router's whole stack in place of the one shown: at once the first time, later with `operation`.
    function rebuild(operation) {
        const entries = [];
        for (const page of stack.router.pages)
            entries.push(...entryOf(page));
        if (stack.depth === 0)
            stack.push(entries, T.StackView.Immediate);
        else
            stack.replace(null, entries, operation);
    }

    Connections {
        target: stack.router

        function onPagePushed(page) {
            stack.show(page, T.StackView.PushTransition);
        }

        function onPagePopped(page) {
            stack.pop();
        }

        // A stack replaced as a whole (a redirect, such as the one after signing in) fades in like a push.
        function onStackReset() {
            stack.rebuild(T.StackView.ReplaceTransition);
        }
    }

    Component.onCompleted: {
        rebuild(T.StackView.Immediate);
        router.attachView();
    }

    Component.onDestruction: {
        if (stack.router)
            stack.router.detachView();
    }
}
