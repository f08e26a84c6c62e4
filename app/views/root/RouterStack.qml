import QtQuick
import QtQuick.Templates as T
import Tavoni.App
import Tavoni.Platform

// Shows a router's stack as it changes: each page is made from its route's view with the page as `route`.
// Pages change with the app's page transition, a whole new stack as well as a pushed page.
AppStackView {
    id: stack

    required property Router router

    // The page's view with its properties, as the stack takes it. A view that fails to build still takes its place
    // on the stack, as the error surface, so the stack stays in step with the router and the user can close it.
    // The failure itself goes to the log.
    function entryOf(page) {
        const view = Qt.createComponent(page.view);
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
