import QtQuick
import QtQuick.Templates as T
import Tavoni.App
import Tavoni.Platform

// Shows a router's stack as it changes: each page is made from its route's view with the page as `route`.
// Pages change with the app's page transition.
AppStackView {
    id: stack

    required property Router router

    // A view that fails to build still takes its place on the stack, as the error surface, so the stack stays in
    // step with the router and the user can close it. The failure itself goes to the log.
    function show(page, operation) {
        const view = Qt.createComponent(page.view);
        if (view.status === Component.Error) {
            console.warn("page " + page.name + " failed to build: " + view.errorString());
            stack.push(buildError, {
                "route": page
            }, operation);
            return;
        }
        stack.push(view, {
            "route": page
        }, operation);
    }

    Component {
        id: buildError

        BuildErrorPage {}
    }

    function rebuild() {
        stack.clear(T.StackView.Immediate);
        const pages = stack.router.pages;
        for (let i = 0; i < pages.length; ++i)
            show(pages[i], T.StackView.Immediate);
    }

    Connections {
        target: stack.router

        function onPagePushed(page) {
            stack.show(page, T.StackView.PushTransition);
        }

        function onPagePopped(page) {
            stack.pop();
        }

        function onStackReset() {
            stack.rebuild();
        }
    }

    Component.onCompleted: {
        rebuild();
        router.attachView();
    }

    Component.onDestruction: {
        if (stack.router)
            stack.router.detachView();
    }
}
