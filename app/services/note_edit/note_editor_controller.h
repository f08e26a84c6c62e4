#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/note_edit_service.h"
#include "app/services/note_edit/note_save_result.h"
#include "app/services/study/study_services.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace tavoni {

/// Sends one notes save against `baseStamp` with the parts that are given, and gives the notes' new stamp; a failed
/// request throws the HTTP client's failure unchanged.
using NoteSaver = std::function<QCoro::Task<std::optional<time::Instant>>(QString lectureId, time::Instant baseStamp,
    std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd, std::optional<QString> summaryMd)>;

/// Turns one edit of the note editor into one save guarded by the stamp of the version it edited, and tells how it
/// ended. Keeps no state and never retries: a failure leaves the user's text in the editor for another try.
class NoteEditorController
{
public:
    static inline const QString savedMessage = QStringLiteral("저장했어요");
    static inline const QString conflictMessage
        = QStringLiteral("다른 기기에서 먼저 수정됐어요. 최신 내용을 다시 불러왔어요");
    static inline const QString offlineMessage = QStringLiteral("인터넷에 연결되면 저장할 수 있어요");
    static inline const QString genericMessage = QStringLiteral("저장하지 못했어요");
    static inline const QString boxPlaceMessage = QStringLiteral("이 핵심 요약의 자리를 찾지 못했어요");
    static inline const QString noOriginalMessage = QStringLiteral("원본을 찾지 못했어요");

    explicit NoteEditorController(NoteSaver saver);

    /// Saves a body edit (`edited` given) or a box edit (`boxMarkdown` given) of the major at `majorIndex`. A body
    /// edit that would change the outline is refused before anything is sent. The box list goes along only when
    /// the edit changed the major's box.
    QCoro::Task<NoteSaveResult> saveMajor(time::Instant baseStamp, QList<CoreBox> boxes,
        std::optional<MajorBlock> edited, QString notesMarkdown, QString lectureId, int majorIndex,
        QList<std::optional<double>> majorStarts, std::optional<QString> boxMarkdown) const;
    /// Saves the whole at-a-glance text.
    QCoro::Task<NoteSaveResult> saveStudyCheck(time::Instant baseStamp, QString lectureId, QString text) const;
    /// Saves the unedited version of the major's body or box back, through the same checks as an edit.
    QCoro::Task<NoteSaveResult> restoreMajor(time::Instant baseStamp, QList<CoreBox> boxes, QString notesMarkdown,
        QString lectureId, int majorIndex, QList<std::optional<double>> majorStarts, QList<CoreBox> uneditedBoxes,
        QString uneditedMarkdown, NoteEditScope scope) const;

    /// How a failed save ended: a 409 is a conflict, no answer the offline sentence, another answer the server's
    /// message.
    static NoteSaveResult classify(const std::exception_ptr &failure);
    /// The server's "message" of a failed request, else the generic sentence.
    static QString serverMessage(const std::exception &failure);

private:
    NoteSaver m_saver;
};

} // namespace tavoni
