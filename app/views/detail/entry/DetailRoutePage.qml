pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// "/detail/<id>": waits for the lecture to be known, then shows the lecture screen or the book screen, or says
// why it cannot.
Rectangle {
    id: routePage

    required property RoutePage route

    // Sized by binding, not anchors: the router's page stack animates its pages and refuses anchored ones.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: AppColors.background

    DetailRouteController {
        id: entry
        objectName: "detailRoute"
        route: routePage.route
    }

    AppLoadingPlaceholder {
        objectName: "detailEntryPending"
        anchors.fill: parent
        visible: entry.page === DetailPage.Pending
        message: "불러오는 중..."
    }

    AppErrorBanner {
        objectName: "detailEntryFailed"
        anchors.fill: parent
        visible: entry.page === DetailPage.Failed
        centered: true
        message: "불러오지 못했어요. 다시 시도해주세요."
        actionLabel: "다시 시도"
        actionHandler: () => entry.retry()
    }

    Repeater {
        model: entry.page === DetailPage.NotFound ? 1 : 0

        DetailNotFoundScaffold {
            anchors.fill: parent
            router: routePage.route.router
        }
    }

    Repeater {
        model: entry.page === DetailPage.BookProcessing ? 1 : 0

        BookProcessingScaffold {
            anchors.fill: parent
            router: routePage.route.router
        }
    }

    Repeater {
        model: entry.page === DetailPage.Book ? 1 : 0

        BookDetailView {
            anchors.fill: parent
            lectureId: entry.lectureId
            router: routePage.route.router
            route: routePage.route
            chat: entry.chat
            page: entry.bookPage
        }
    }

    Repeater {
        objectName: "lectureScreenLoader"
        model: entry.page === DetailPage.Lecture ? 1 : 0

        LectureDetailScreen {
            anchors.fill: parent
            route: routePage.route
        }
    }
}
