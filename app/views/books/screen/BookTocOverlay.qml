import QtQuick
import Tavoni.App

// The contents button of a book's tab or pill bar: opens the contents drawer, or closes it while open.
AppTabBarOverlay {
    id: toc

    required property BookPillHandler handler
    property bool labelled: false

    icon: AppIcons.toc
    key: "book-toc-button"
    label: labelled ? "목차" : ""
    tooltip: handler.tocOpen ? "목차 닫기" : "목차 열기"
    active: handler.tocOpen
    onTapped: toc.handler.toggleToc()
}
