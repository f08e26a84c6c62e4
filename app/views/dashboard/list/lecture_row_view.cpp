/*
 * Works out everything a lecture card shows from the lecture, the selection mode and the time.
 * `LectureRowView::of` first condenses status, origin and upload state into `Facts`, and separate
 * functions then derive the badge, lines, buttons and progress from those, so the parts agree on
 * what state the card is in. The view then fills in what depends on these results: the summary
 * needs to know that there are no lines, the date that there is no badge. The label helpers at the
 * end hold the wording for items that wait for the user.
 */
#include "app/views/dashboard/list/lecture_row_view.h"

#include "app/core/formatters.h"
#include "app/models/lecture_status_copy.h"
#include "app/models/sample_lecture_id.h"
#include "app/services/upload/media_upload_job_rules.h"

namespace tavoni {

namespace {

using Reason = MediaJobActionRequiredReason;
using Variant = AppStatusBadgeVariant::Value;

bool isOneOf(const QString &status, std::initializer_list<const char *> statuses)
{
    for (const char *candidate : statuses) {
        if (status == QLatin1String(candidate))
            return true;
    }
    return false;
}

// An absent text and one of only whitespace count the same, so a caller may dereference the text
// once this returned false.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

QString percentText(double fraction)
{
    return QString::number(wholePercent(fraction)) + QLatin1Char('%');
}

// Shared by the cancel button and `lectureRowHasOwnButtons`, which must agree on it. A queued job
// of local origin does not qualify.
bool isCancelableQueued(const Lecture &lecture)
{
    return lecture.status == QLatin1String("queued") && lecture.origin == LectureCardOrigin::server;
}

// Gives a label only for a failed lecture whose action is known here. With another action the card
// gets no failure button, and `lectureRowHasOwnButtons` does not count one either.
std::optional<QString> failureButtonLabel(const Lecture &lecture)
{
    if (lecture.status != QLatin1String("failed"))
        return std::nullopt;
    if (lecture.failureAction == QLatin1String("retry"))
        return QStringLiteral("다시 정리");
    if (lecture.failureAction == QLatin1String("reupload"))
        return QStringLiteral("다시 올리기");
    return std::nullopt;
}

/// What the card derives from the lecture's status and upload state before it picks its parts.
struct Facts
{
    bool transferring = false;
    bool waitingTurn = false;
    bool delayed = false;
    bool waitingWithNote = false;
    bool cancelableQueued = false;
    bool needsAttention = false;
    std::optional<Reason> reason;
    bool retryWaiting = false;
    QString retryText;
    bool plainActionRequired = false;
    bool awaitingResult = false;
    std::optional<QString> failureButton;
};

// Later facts build on earlier ones, so the order matters: `delayed` and `waitingWithNote` need
// `waitingTurn`, and the reason and the retry wait need `needsAttention`.
Facts factsOf(const Lecture &lecture, time::Instant now)
{
    const QString &s = lecture.status;
    const QString u = lecture.uploadState.value_or(QString());
    Facts f;
    f.transferring = isOneOf(s, { "uploading", "finalizing" });
    f.waitingTurn = isOneOf(s, { "queued", "created", "assigned" });
    f.delayed = f.waitingTurn && lecture.delayNotifiedAt.has_value();
    // A job still on the device that waits with a word of its own (the connection, a session prepared again) is not
    // queued on the server: it says why it waits.
    f.waitingWithNote = f.waitingTurn && lecture.origin == LectureCardOrigin::local && !isBlank(lecture.lastError);
    f.cancelableQueued = isCancelableQueued(lecture);
    f.needsAttention = lecture.isPendingRecording
        && (u == storedText(MediaJobUploadState::TransientFailed)
            || u == storedText(MediaJobUploadState::ActionRequired));
    // Left empty for an item that needs no attention, which `stuckReasonActionLabel` tells apart
    // from a reason of `None`.
    if (f.needsAttention)
        f.reason = actionRequiredReasonFromWire(lecture.actionRequiredReason);
    // Without a planned attempt the wait is 0, and for an overdue one it is negative; neither
    // counts as waiting. An attempt 30 s ahead does, and once it is due the card falls back to the
    // badge of its reason.
    const time::Micros retryWait = lecture.nextAttemptAt ? *lecture.nextAttemptAt - now : time::Micros { 0 };
    f.retryWaiting
        = f.needsAttention && u == storedText(MediaJobUploadState::TransientFailed) && retryWait > time::Micros { 0 };
    if (f.retryWaiting)
        f.retryText = formatters::retryWait(retryWait);
    f.plainActionRequired = u == storedText(MediaJobUploadState::ActionRequired) && f.reason == Reason::None;
    f.awaitingResult = !lecture.isBook() && s == QLatin1String("completed") && !lecture.resultDownloaded;
    f.failureButton = failureButtonLabel(lecture);
    return f;
}

LectureRowBadge badge(const QString &label, Variant variant)
{
    return { label, variant };
}

// The first match wins, so narrower states come before the wider ones that contain them: `delayed`
// and `waitingWithNote` before `waitingTurn`, a waiting retry before `needsAttention`, and that
// before a plain pending recording. Completing comes first and hides whatever the status says.
// Nothing is returned for a lecture with no state to report, and the card then shows its date.
std::optional<LectureRowBadge> badgeOf(const Lecture &lecture, const Facts &f)
{
    const QString &s = lecture.status;
    // The in-flight labels are those of the status sentences, so a card and the message of its tap agree.
    const auto statusLabel = [&s](double progress) { return LectureStatusCopy::forStatus(s, progress).label; };
    if (lecture.isCompleting)
        return badge(QStringLiteral("마무리 중"), Variant::Primary);
    if (s == QLatin1String("importing"))
        return badge(statusLabel(0), Variant::Primary);
    if (s == QLatin1String("preparing")) {
        // The percentage is added only once there is a progress value; until then the label stands
        // alone.
        QString label = statusLabel(0);
        if (lecture.extractionProgress)
            label += QLatin1Char(' ') + percentText(*lecture.extractionProgress);
        return badge(label, Variant::Primary);
    }
    if (f.transferring)
        return badge(QStringLiteral("업로드중 ") + percentText(lecture.progress), Variant::Primary);
    if (f.delayed)
        return badge(QStringLiteral("지연 중"), Variant::Warning);
    if (f.waitingWithNote)
        return badge(QStringLiteral("잠시 대기"), Variant::Warning);
    if (f.waitingTurn)
        return badge(statusLabel(0), Variant::Neutral);
    if (s == QLatin1String("processing"))
        return badge(statusLabel(lecture.processProgress), Variant::Primary);
    if (s == QLatin1String("failed"))
        return badge(statusLabel(0), Variant::Danger);
    if (s == QLatin1String("canceled"))
        return badge(QStringLiteral("취소됨"), Variant::Neutral);
    if (f.needsAttention && f.retryWaiting)
        return badge(QStringLiteral("잠시 대기"), Variant::Warning);
    if (f.needsAttention)
        return stuckReasonBadge(f.reason);
    if (lecture.isPendingRecording)
        return badge(QStringLiteral("정리 전"), Variant::Neutral);
    if (f.awaitingResult)
        return badge(QStringLiteral("정리중"), Variant::Primary);
    return std::nullopt;
}

// The lines are not exclusive and stack in this order: a delayed local job with a note shows the
// note and then both delay lines. The last value of each line is its `maxLines`.
QList<LectureRowLine> linesOf(const Lecture &lecture, const Facts &f)
{
    QList<LectureRowLine> lines;
    if (lecture.status == QLatin1String("failed") && lecture.failureMessage)
        lines.append({ *lecture.failureMessage, LectureRowTone::Danger, 3 });
    if (lecture.statusNote)
        lines.append({ *lecture.statusNote, LectureRowTone::Secondary, 0 });
    if (f.needsAttention && !lecture.isCompleting && !isBlank(lecture.lastError))
        lines.append({ lecture.lastError->trimmed(), LectureRowTone::Danger, 2 });
    // `waitingWithNote` already includes a non-blank `lastError`, so it can be dereferenced
    // without another test.
    if (f.waitingWithNote)
        lines.append({ lecture.lastError->trimmed(), LectureRowTone::Secondary, 2 });
    if (!f.retryText.isEmpty())
        lines.append({ f.retryText, LectureRowTone::Secondary, 1 });
    if (f.delayed) {
        lines.append({ QStringLiteral("지금 처리가 밀려 있어요."), LectureRowTone::Danger, 1 });
        lines.append({ QStringLiteral("차례가 되면 자동 시작"), LectureRowTone::Secondary, 1 });
    }
    return lines;
}

// The three cases that return buttons (pending recording, cancelable queued task, failure button)
// are the ones `lectureRowHasOwnButtons` tests. A case added to one must be added to the other, or
// the whole-card target would cover the new buttons or a card without buttons would lose it.
QList<LectureRowButtonRow> buttonRowsOf(const Lecture &lecture, const Facts &f)
{
    const auto button = [](const QString &label, LectureRowAction::Value action, bool primary = false) {
        return LectureRowButton { label, action, primary };
    };
    if (lecture.isPendingRecording) {
        const QString actionLabel = stuckReasonActionLabel(f.reason, f.needsAttention);
        if (f.plainActionRequired)
            return { { { button(QStringLiteral("다시 시도"), LectureRowAction::Tap, true),
                           button(QStringLiteral("취소"), LectureRowAction::DiscardFailedUpload) },
                false } };
        // A recovered recording offers deletion as its second button, where the other pending
        // items offer to discard the upload.
        if (f.reason == Reason::RecoveredRecording)
            return { { { button(actionLabel, LectureRowAction::Tap, true),
                           button(QStringLiteral("삭제하기"), LectureRowAction::Delete) },
                false } };
        return { { { button(actionLabel, LectureRowAction::Tap, true),
                       button(QStringLiteral("취소"), LectureRowAction::DiscardFailedUpload) },
            false } };
    }
    if (f.cancelableQueued)
        return { { { button(QStringLiteral("취소"), LectureRowAction::CancelQueuedTask) }, false } };
    if (f.failureButton)
        return { { { button(*f.failureButton, LectureRowAction::FailureAction, true) }, true } };
    return {};
}

// The outer optional says whether there is a bar, the inner one whether its value is known. While
// preparing, an `extractionProgress` without a value therefore still gives a bar, an indeterminate
// one.
std::optional<std::optional<double>> progressOf(const Lecture &lecture, const Facts &f)
{
    const QString &s = lecture.status;
    if (lecture.isCompleting)
        return std::optional<double>(1.0);
    if (s == QLatin1String("preparing"))
        return lecture.extractionProgress;
    if (f.transferring)
        return std::optional<double>(lecture.progress);
    if (s == QLatin1String("processing"))
        return std::optional<double>(lecture.processProgress);
    // An empty inner optional, not `nullopt`: the latter would remove the bar instead of making it
    // indeterminate.
    if (f.awaitingResult || s == QLatin1String("importing"))
        return std::optional<double>();
    return std::nullopt;
}

} // namespace

LectureRowView LectureRowView::of(const Lecture &lecture, bool selectionMode, time::Instant now)
{
    const Facts f = factsOf(lecture, now);
    LectureRowView view;
    view.badge = badgeOf(lecture, f);
    view.lines = linesOf(lecture, f);
    // The summary gives way to any status line, so the lines must be set before this test.
    if (view.lines.isEmpty() && !isBlank(lecture.listGist))
        view.gist = lectureGistFirstClause(*lecture.listGist);
    view.buttonRows = buttonRowsOf(lecture, f);
    view.progress = progressOf(lecture, f);
    // A card with buttons of its own lets them take their taps, except while the user picks cards.
    view.wholeRowTarget = selectionMode || !lectureRowHasOwnButtons(lecture);
    view.showDate = !view.badge;
    // Only a completed lecture from the server can carry the dot, and only when its list fields
    // are known, since an empty `openedAt` proves nothing before that. Sample lectures are left
    // out.
    view.showUnreadDot = lecture.status == QLatin1String("completed") && lecture.origin == LectureCardOrigin::server
        && lecture.listFieldsKnown && !lecture.openedAt && !isSampleLectureId(lecture.id);
    view.bodyLongPress = !view.wholeRowTarget;
    view.sourceIcon = lectureSourceIcon(lecture);
    return view;
}

bool lectureRowHasOwnButtons(const Lecture &lecture)
{
    return lecture.isPendingRecording || isCancelableQueued(lecture) || failureButtonLabel(lecture).has_value();
}

QVariant LectureRowView::progressValue() const
{
    // A null pointer reaches QML as `null`, while an empty `QVariant` would arrive as `undefined`.
    // A card without a bar gives null too, so `hasProgress` has to be asked first.
    return progress && *progress ? QVariant(**progress) : QVariant::fromValue(nullptr);
}

LectureRowBadge stuckReasonBadge(std::optional<MediaJobActionRequiredReason> reason)
{
    // An absent reason is folded into `None`, and both end at the failed-upload badge below the
    // switch.
    switch (reason.value_or(Reason::None)) {
    case Reason::RecoveredRecording:
    case Reason::UserCancelled:
        return badge(QStringLiteral("정리 전"), Variant::Neutral);
    case Reason::AuthRequired:
        return badge(QStringLiteral("로그인 필요"), Variant::Warning);
    case Reason::StorageRequired:
        return badge(QStringLiteral("저장공간 부족"), Variant::Warning);
    case Reason::AiConsentRequired:
        return badge(QStringLiteral("AI 처리 동의가 필요해요"), Variant::Warning);
    case Reason::DuplicateDecision:
        return badge(QStringLiteral("확인 필요"), Variant::Warning);
    case Reason::FileMissing:
    case Reason::FileInvalid:
    case Reason::ReselectRequired:
        return badge(QStringLiteral("파일 확인"), Variant::Danger);
    case Reason::None:
        break;
    }
    return badge(QStringLiteral("업로드 실패"), Variant::Danger);
}

QString stuckReasonActionLabel(std::optional<MediaJobActionRequiredReason> reason, bool needsAttention)
{
    // Unlike in the badge, an absent reason is not the same as `None`: an item that needs no
    // attention is offered its first processing, while `None` always reads as a retry.
    if (!reason)
        return needsAttention ? QStringLiteral("다시 시도") : QStringLiteral("정리하기");
    switch (*reason) {
    case Reason::AiConsentRequired:
        return QStringLiteral("동의하기");
    case Reason::AuthRequired:
        return QStringLiteral("로그인하기");
    case Reason::DuplicateDecision:
        return QStringLiteral("확인하기");
    case Reason::FileMissing:
    case Reason::FileInvalid:
    case Reason::ReselectRequired:
        return QStringLiteral("다시 선택");
    case Reason::RecoveredRecording:
    case Reason::UserCancelled:
        return QStringLiteral("정리하기");
    case Reason::None:
    // Lack of storage has a badge of its own but shares the plain retry label.
    case Reason::StorageRequired:
        break;
    }
    return QStringLiteral("다시 시도");
}

QString lectureSourceIcon(const Lecture &lecture)
{
    // Code points of the icon font the theme loads (fonts-material-design-icons-iconfont).
    char32_t point = 0xE3A1; // audiotrack
    // The first match wins, so a book or a YouTube lecture keeps its own glyph even if
    // `isRecording` is set.
    if (lecture.isBook())
        point = 0xE415; // picture_as_pdf
    else if (lecture.isYoutube())
        point = 0xE63A; // ondemand_video
    else if (lecture.isRecording)
        point = 0xE029; // mic
    return QString::fromUcs4(&point, 1);
}

QString lectureGistFirstClause(const QString &gist)
{
    // A comma this early would leave a fragment; the whole summary (elided by the card) reads better.
    constexpr qsizetype shortestClause = 12;
    // Only the first ", " is looked at. One at index 12 leaves 12 characters and the ellipsis; one
    // at index 5 keeps the whole text even if another follows later, and so does a text without
    // any, where the index is -1.
    const qsizetype comma = gist.indexOf(QLatin1String(", "));
    if (comma >= shortestClause)
        return gist.left(comma) + QStringLiteral(" …");
    return gist;
}

} // namespace tavoni
