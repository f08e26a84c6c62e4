import QtQuick

// A book that is still being prepared cannot be read yet.
DetailNoticePage {
    message: "정리가 끝나면 열 수 있어요 · 끝나면 알림을 보내 드려요"
    textKey: "detail-book-processing"
}
