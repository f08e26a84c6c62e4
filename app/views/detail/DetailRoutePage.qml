import QtQuick
import Tavoni.App
import Tavoni.Platform

// "/detail/<id>": waits for the lecture to be known, then shows the lecture screen or the book screen, or says
// why it cannot.
Rectangle {
    id: page

    required property RoutePage route

    // Sized by binding, not anchors: the router's page stack animates its pages and refuses anchored ones.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: AppColors.background

    DetailRouteController {
        id: entry
        objectName: "detailRoute"
        route: page.route
    }

    AppLoadingPlaceholder {
        objectName: "detailEntryPending"
        anchors.fill: parent
        visible: entry.page === "pending"
        message: "불러오는 중..."
    }

    AppErrorBanner {
        objectName: "detailEntryFailed"
        anchors.fill: parent
        visible: entry.page === "failed"
        centered: true
        message: "불러오지 못했어요. 다시 시도해주세요."
        actionLabel: "다시 시도"
        actionHandler: () => entry.retry()
    }

    Loader {
        anchors.fill: parent
        active: entry.page === "notFound"
        sourceComponent: DetailNotFoundScaffold {
            router: page.route.router
        }
    }

    Loader {
        anchors.fill: parent
        active: entry.page === "bookProcessing"
        sourceComponent: BookProcessingScaffold {
            router: page.route.router
        }
    }

    Loader {
        anchors.fill: parent
        active: entry.page === "book"
        sourceComponent: BookDetailView {
            lectureId: entry.lectureId
            router: page.route.router
            chat: entry.chat
            page: entry.bookPage
        }
    }

    Loader {
        objectName: "lectureScreenLoader"
        anchors.fill: parent
        active: entry.page === "lecture"
        sourceComponent: LectureDetailScreen {
            route: page.route
        }
    }
}
