/*
 * Holds the Korean texts of the recording screen's messages and of its exit and save questions.
 * The constants are inline, so source files including this header share one object for each text.
 */
#pragma once

#include <QString>

namespace tavoni::recording_texts {

// What the recording screen tells the user.

inline const QString preparationFailed
    = QStringLiteral("녹음을 준비하지 못했어요. 저장 공간을 확인하고 다시 시도해주세요.");
inline const QString tenMinutesLeft = QStringLiteral("녹음 가능 시간이 10분 남았어요.");
inline const QString recorderEnded = QStringLiteral("녹음이 종료됐어요. 여기까지 녹음된 내용을 저장해 주세요.");
inline const QString captureFailed
    = QStringLiteral("녹음 파일을 마무리하지 못했어요. 원본은 지우지 않고 보관하고 있어요.");
inline const QString pauseFailed = QStringLiteral("일시정지하지 못했어요. 잠시 후 다시 시도해주세요.");
inline const QString stopUnconfirmed
    = QStringLiteral("녹음 종료를 확인하지 못했어요. 원본은 보관하고 있어요. 다시 완료를 눌러주세요.");
inline const QString saveFailed = QStringLiteral("녹음을 저장하지 못했어요. 저장 공간을 확인하고 다시 시도해주세요.");
inline const QString fileMissing = QStringLiteral("녹음 파일을 찾지 못해 녹음을 멈췄어요. 다시 시도해 주세요.");
inline const QString stopFailed = QStringLiteral("녹음을 멈추지 못했어요. 다시 시도해주세요.");
// The 30 seconds are plain text here and must be changed together with the limit they describe.
inline const QString tooShort = QStringLiteral("녹음이 너무 짧아요. 30초 이상 녹음해야 정리할 수 있어요.");
// Thrown by runStart and caught there as well, so the user reads preparationFailed instead.
inline const QString noAccount = QStringLiteral("녹음 계정이 없습니다.");
// Thrown by finishCapture when a result is to be accepted but the recorder returns no snapshot.
inline const QString resultUnconfirmed = QStringLiteral("녹음 결과를 확인하지 못했습니다.");
inline const QString resultNotTaken = QStringLiteral("녹음 파일을 확정하지 못했습니다.");
inline const QString finishingFailed = QStringLiteral("녹음 파일 마무리 실패");

inline const QString exitTitle = QStringLiteral("녹음을 종료할까요?");
// The line breaks are part of the text and split it into three lines.
inline const QString exitBody
    = QStringLiteral("진행 중인 녹음이 있어요.\n나가면 녹음 내용이 사라져요.\n(저장은 정지 버튼으로 해요.)");
inline const QString keepRecording = QStringLiteral("계속 녹음");
inline const QString discardAndLeave = QStringLiteral("폐기하고 나가기");

inline const QString saveTitle = QStringLiteral("녹음을 완료할까요?");
inline const QString saveHint = QStringLiteral("이번 강의의 제목을 정해주세요");
inline const QString saveConfirm = QStringLiteral("저장");

} // namespace tavoni::recording_texts
