/*
 * Turns lectures into row views and compares them with tables of readable text. server and
 * pendingJob give a base card, with adjusts it, and LectureRowView::of works out the row from the
 * card, the selection mode and a fixed time. Helper functions then print each part of the view as
 * a string, so a case states the whole card: badge, lines, buttons, progress, flags and summary.
 * Further tests check the reason and summary functions on their own, and the item models that hand
 * the rows to QML.
 */
#include "app/views/dashboard/list/lecture_row_lists.h"
#include "app/views/dashboard/list/lecture_row_view.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>

#include <functional>

namespace tavoni {
namespace {

using Reason = MediaJobActionRequiredReason;
using time::Instant;
using namespace std::chrono_literals;

// A fixed time passed into each call, so texts such as the retry delay do not depend on when the
// test runs.
const Instant now = Instant::fromSeconds(1772000000);

// Leaves openedAt, resultDownloaded and the progress fields as a new Lecture has them. A completed
// card built from this counts as never opened until a case sets openedAt.
Lecture server(const char *status)
{
    Lecture lecture;
    lecture.id = QStringLiteral("task-1");
    lecture.title = QStringLiteral("세포 분열");
    lecture.status = QString::fromUtf8(status);
    lecture.origin = LectureCardOrigin::server;
    lecture.listFieldsKnown = true;
    return lecture;
}

/// A local item waiting before or after its upload: the card of a job that is not on its way.
Lecture pendingJob(const char *uploadState, std::optional<const char *> reason = std::nullopt)
{
    Lecture lecture = server("pending_recording");
    lecture.id = QStringLiteral("pending:job-1");
    lecture.origin = LectureCardOrigin::local;
    lecture.isPendingRecording = true;
    lecture.uploadState = QString::fromUtf8(uploadState);
    // Stored as text, not as the enum, which lets a case pass a word the app does not know, such
    // as laterReason.
    if (reason)
        lecture.actionRequiredReason = QString::fromUtf8(*reason);
    return lecture;
}

// Takes the lecture by value: the change is made to a copy, and a whole card fits in one table
// expression.
template<typename F> Lecture with(Lecture lecture, F change)
{
    change(lecture);
    return lecture;
}

QString variantName(int variant)
{
    // The position is the number of the enum value, so the order has to follow the enum. value()
    // gives an empty string outside the list, so an added variant shows up as a failed comparison
    // and not as a crash. The action names below work the same way.
    static const QStringList names { "primary", "danger", "neutral", "warning" };
    return names.value(variant);
}

QString actionName(int action)
{
    static const QStringList names { "tap", "discard", "delete", "cancelQueued", "failureAction" };
    return names.value(action);
}

// Each part of a view as one line of text, so a table row reads like the card and a failure shows what differs.
QString badgeOf(const LectureRowView &view)
{
    return view.badge ? view.badge->label + QLatin1Char('/') + variantName(view.badge->variant) : QStringLiteral("-");
}

// Joins the lines as text (tone,maxLines), separated by a bar; no lines give an empty string. Any
// tone but Danger prints as secondary.
QString linesOf(const LectureRowView &view)
{
    QStringList lines;
    for (const LectureRowLine &line : view.lines) {
        lines << QStringLiteral("%1 (%2,%3)")
                     .arg(line.text, line.tone == LectureRowTone::Danger ? "danger" : "secondary")
                     .arg(line.maxLines);
    }
    return lines.join(QStringLiteral(" | "));
}

QString buttonsOf(const LectureRowView &view)
{
    // A star marks the primary button and full[ a row that takes the whole width: [다시 시도*:tap,
    // 취소:discard] is one row of two buttons. Rows are joined by a space, and no rows give an empty
    // string.
    QStringList rows;
    for (const LectureRowButtonRow &row : view.buttonRows) {
        QStringList buttons;
        for (const LectureRowButton &button : row.buttons)
            buttons << button.label + (button.primary ? "*" : "") + QLatin1Char(':') + actionName(button.action);
        rows << (row.fullWidth ? QStringLiteral("full[") : QStringLiteral("[")) + buttons.join(", ") + "]";
    }
    return rows.join(QLatin1Char(' '));
}

QString progressOf(const LectureRowView &view)
{
    // Two optionals sit inside each other: an empty outer one means no progress at all, an empty
    // inner one means progress without a known value, and otherwise the number is printed.
    if (!view.progress)
        return QStringLiteral("-");
    return *view.progress ? QString::number(**view.progress) : QStringLiteral("indeterminate");
}

QString flagsOf(const LectureRowView &view)
{
    // The words are added in a fixed order, and the flags column has to keep it to match.
    QStringList flags;
    if (view.wholeRowTarget)
        flags << "whole";
    if (view.bodyLongPress)
        flags << "bodyPress";
    if (view.showDate)
        flags << "date";
    if (view.showUnreadDot)
        flags << "dot";
    return flags.join(QLatin1Char(' '));
}

TEST(LectureRowView, WhatEachKindOfCardShows)
{
    struct Case
    {
        const char *name;
        Lecture lecture;
        bool selectionMode;
        const char *badge;
        const char *lines;
        const char *buttons;
        // Progress also drives the percentage in the badge, which is cut down to a whole number:
        // 0.999 gives 99%. A value like 0.29 must still give 29%, although 0.29 * 100 as a double
        // is slightly below 29 and bare truncation would give 28.
        const char *progress;
        // In these cases a card has either whole or bodyPress: bodyPress when it has buttons of
        // its own, whole when it has none or when selection mode is on.
        const char *flags;
        // Empty unless a row sets it, so the cases that leave it out also check that no summary
        // appears.
        const char *gist = "";
    } cases[] = {
        { "server queued", server("queued"), false, "대기중/neutral", "", "[취소:cancelQueued]", "-", "bodyPress" },
        { "local queued", with(server("queued"), [](Lecture &l) { l.origin = LectureCardOrigin::local; }), false,
            "대기중/neutral", "", "", "-", "whole" },
        { "local queued while the server cannot be reached",
            with(server("queued"),
                [](Lecture &l) {
                    l.origin = LectureCardOrigin::local;
                    // On a local queued card a non-blank lastError becomes a line and turns the
                    // badge into the waiting one. The same field on a server card changes nothing,
                    // as a later row shows.
                    l.lastError = QStringLiteral("연결이 복구되면 자동으로 이어서 올릴게요.");
                    // Set so the row can check that a card with lines keeps its summary hidden.
                    l.listGist = QStringLiteral("요약");
                }),
            false, "잠시 대기/warning", "연결이 복구되면 자동으로 이어서 올릴게요. (secondary,2)", "", "-", "whole" },
        { "local queued with a blank word",
            with(server("queued"),
                [](Lecture &l) {
                    l.origin = LectureCardOrigin::local;
                    // Only white space counts as no error, so badge and lines stay those of an
                    // ordinary queued card.
                    l.lastError = QStringLiteral(" ");
                }),
            false, "대기중/neutral", "", "", "-", "whole" },
        { "server queued keeps its wording",
            with(server("queued"), [](Lecture &l) { l.lastError = QStringLiteral("x"); }), false, "대기중/neutral", "",
            "[취소:cancelQueued]", "-", "bodyPress" },
        { "queued with a delay notice",
            with(server("queued"),
                [](Lecture &l) {
                    l.delayNotifiedAt = now;
                    l.listGist = QStringLiteral("요약");
                }),
            false, "지연 중/warning", "지금 처리가 밀려 있어요. (danger,1) | 차례가 되면 자동 시작 (secondary,1)",
            "[취소:cancelQueued]", "-", "bodyPress" },
        { "completed, result not on the device", with(server("completed"), [](Lecture &l) { l.openedAt = now; }), false,
            "정리중/primary", "", "", "indeterminate", "whole" },
        { "completed, result here, never opened",
            with(server("completed"), [](Lecture &l) { l.resultDownloaded = true; }), false, "-", "", "", "-",
            "whole date dot" },
        { "completed, opened",
            with(server("completed"),
                [](Lecture &l) {
                    l.resultDownloaded = true;
                    l.openedAt = now;
                }),
            false, "-", "", "", "-", "whole date" },
        { "completed PDF without its result", with(server("completed"), [](Lecture &l) { l.sourceType = "pdf"; }),
            false, "-", "", "", "-", "whole date dot" },
        { "the sample lecture",
            with(server("completed"),
                [](Lecture &l) {
                    // This id keeps the dot away even though openedAt is unset, as it is in the
                    // never-opened case above.
                    l.id = QStringLiteral("sample_lecture");
                    l.resultDownloaded = true;
                }),
            false, "-", "", "", "-", "whole date" },
        { "completed local card",
            with(server("completed"),
                [](Lecture &l) {
                    l.origin = LectureCardOrigin::local;
                    l.resultDownloaded = true;
                }),
            false, "-", "", "", "-", "whole date" },
        { "list fields not known",
            with(server("completed"),
                [](Lecture &l) {
                    // With the list fields unknown, an unset openedAt does not show that the card
                    // was never opened, so no dot appears.
                    l.listFieldsKnown = false;
                    l.resultDownloaded = true;
                }),
            false, "-", "", "", "-", "whole date" },
        { "processing 0.999", with(server("processing"), [](Lecture &l) { l.processProgress = 0.999; }), false,
            "정리중 99%/primary", "", "", "0.999", "whole" },
        { "processing 0.29", with(server("processing"), [](Lecture &l) { l.processProgress = 0.29; }), false,
            "정리중 29%/primary", "", "", "0.29", "whole" },
        { "uploading", with(server("uploading"), [](Lecture &l) { l.progress = 0.57; }), false, "업로드중 57%/primary",
            "", "", "0.57", "whole" },
        { "finalizing", with(server("finalizing"), [](Lecture &l) { l.progress = 1; }), false, "업로드중 100%/primary",
            "", "", "1", "whole" },
        { "preparing with extraction progress",
            with(server("preparing"), [](Lecture &l) { l.extractionProgress = 0.5; }), false, "준비 중 50%/primary", "",
            "", "0.5", "whole" },
        { "preparing", server("preparing"), false, "준비 중/primary", "", "", "indeterminate", "whole" },
        { "importing", server("importing"), false, "가져오는 중/primary", "", "", "indeterminate", "whole" },
        { "completing on the server",
            with(pendingJob("transientFailed"),
                [](Lecture &l) {
                    // Completing wins over the failed upload state: badge and full progress follow
                    // it, and statusNote is shown while lastError is not.
                    l.isCompleting = true;
                    l.lastError = QStringLiteral("시간 초과");
                    l.statusNote = QStringLiteral("서버 문제로 늦어지고 있어요.");
                }),
            false, "마무리 중/primary", "서버 문제로 늦어지고 있어요. (secondary,0)", "[다시 시도*:tap, 취소:discard]",
            "1", "bodyPress" },
        { "canceled", server("canceled"), false, "취소됨/neutral", "", "", "-", "whole" },
        { "retry in 30 s", with(pendingJob("transientFailed"), [](Lecture &l) { l.nextAttemptAt = now + 30s; }), false,
            "잠시 대기/warning", "", "[다시 시도*:tap, 취소:discard]", "-", "bodyPress" },
        { "retry in 90 s, with an error",
            with(pendingJob("transientFailed"),
                [](Lecture &l) {
                    // 90 s is a minute and a half and is given as about 2 minutes. The row with 30
                    // s left has no such line, and once the time has passed the badge changes to a
                    // failed upload.
                    l.nextAttemptAt = now + 90s;
                    l.lastError = QStringLiteral("  연결이 끊겼어요 ");
                }),
            false, "잠시 대기/warning", "연결이 끊겼어요 (danger,2) | 약 2분 뒤 자동 재개 (secondary,1)",
            "[다시 시도*:tap, 취소:discard]", "-", "bodyPress" },
        { "retry time passed", with(pendingJob("transientFailed"), [](Lecture &l) { l.nextAttemptAt = now - 1s; }),
            false, "업로드 실패/danger", "", "[다시 시도*:tap, 취소:discard]", "-", "bodyPress" },
        { "action required without a reason", pendingJob("actionRequired", "none"), false, "업로드 실패/danger", "",
            "[다시 시도*:tap, 취소:discard]", "-", "bodyPress" },
        { "salvaged recording", pendingJob("actionRequired", "recoveredRecording"), false, "정리 전/neutral", "",
            "[정리하기*:tap, 삭제하기:delete]", "-", "bodyPress" },
        { "file to pick again", pendingJob("actionRequired", "reselectRequired"), false, "파일 확인/danger", "",
            "[다시 선택*:tap, 취소:discard]", "-", "bodyPress" },
        { "unknown reason", pendingJob("actionRequired", "laterReason"), false, "업로드 실패/danger", "",
            "[다시 시도*:tap, 취소:discard]", "-", "bodyPress" },
        { "pending, not stuck", with(pendingJob("waiting"), [](Lecture &l) { l.lastError = QStringLiteral("x"); }),
            false, "정리 전/neutral", "", "[정리하기*:tap, 취소:discard]", "-", "bodyPress" },
        { "failed, retry",
            with(server("failed"),
                [](Lecture &l) {
                    // A known action gives one full-width button. An unknown one, x in a later
                    // row, gives none, and the whole row becomes the target.
                    l.failureAction = QStringLiteral("retry");
                    l.failureMessage = QStringLiteral("음성을 찾지 못했어요");
                }),
            false, "실패/danger", "음성을 찾지 못했어요 (danger,3)", "full[다시 정리*:failureAction]", "-",
            "bodyPress" },
        { "failed, upload again",
            with(server("failed"), [](Lecture &l) { l.failureAction = QStringLiteral("reupload"); }), false,
            "실패/danger", "", "full[다시 올리기*:failureAction]", "-", "bodyPress" },
        { "failed, nothing to do", with(server("failed"), [](Lecture &l) { l.failureAction = QStringLiteral("x"); }),
            false, "실패/danger", "", "", "-", "whole" },
        { "selection mode: server queued", server("queued"), true, "대기중/neutral", "", "[취소:cancelQueued]", "-",
            "whole" },
        { "selection mode: salvaged", pendingJob("actionRequired", "recoveredRecording"), true, "정리 전/neutral", "",
            "[정리하기*:tap, 삭제하기:delete]", "-", "whole" },
        { "summary without lines",
            with(server("completed"),
                [](Lecture &l) {
                    l.resultDownloaded = true;
                    l.openedAt = now;
                    l.listGist = QStringLiteral("세포 주기의 네 단계와 조절, 그리고 암");
                }),
            false, "-", "", "", "-", "whole date", "세포 주기의 네 단계와 조절 …" },
        { "blank summary", with(server("processing"), [](Lecture &l) { l.listGist = QStringLiteral("  "); }), false,
            "정리중 0%/primary", "", "", "0", "whole" },
    };
    for (const Case &c : cases) {
        const LectureRowView view = LectureRowView::of(c.lecture, c.selectionMode, now);
        EXPECT_EQ(badgeOf(view), QString::fromUtf8(c.badge)) << c.name;
        EXPECT_EQ(linesOf(view), QString::fromUtf8(c.lines)) << c.name;
        EXPECT_EQ(buttonsOf(view), QString::fromUtf8(c.buttons)) << c.name;
        EXPECT_EQ(progressOf(view), QString::fromUtf8(c.progress)) << c.name;
        EXPECT_EQ(flagsOf(view), QString::fromUtf8(c.flags)) << c.name;
        EXPECT_EQ(view.gistText(), QString::fromUtf8(c.gist)) << c.name;
    }
}

TEST(LectureRowView, StuckReasonsNameTheirBadgeAndButton)
{
    struct Case
    {
        // An empty optional and Reason::None are different inputs: both give the failed-upload
        // badge, but only the empty one changes its button label with the second argument of
        // stuckReasonActionLabel.
        std::optional<Reason> reason;
        const char *badge;
        const char *action;
        const char *actionWithoutAttention;
    } cases[] = {
        { Reason::RecoveredRecording, "정리 전/neutral", "정리하기", "정리하기" },
        { Reason::UserCancelled, "정리 전/neutral", "정리하기", "정리하기" },
        { Reason::AuthRequired, "로그인 필요/warning", "로그인하기", "로그인하기" },
        { Reason::StorageRequired, "저장공간 부족/warning", "다시 시도", "다시 시도" },
        { Reason::AiConsentRequired, "AI 처리 동의가 필요해요/warning", "동의하기", "동의하기" },
        { Reason::DuplicateDecision, "확인 필요/warning", "확인하기", "확인하기" },
        { Reason::FileMissing, "파일 확인/danger", "다시 선택", "다시 선택" },
        { Reason::FileInvalid, "파일 확인/danger", "다시 선택", "다시 선택" },
        { Reason::ReselectRequired, "파일 확인/danger", "다시 선택", "다시 선택" },
        { Reason::None, "업로드 실패/danger", "다시 시도", "다시 시도" },
        { std::nullopt, "업로드 실패/danger", "다시 시도", "정리하기" },
    };
    for (const Case &c : cases) {
        const LectureRowBadge badge = stuckReasonBadge(c.reason);
        const QString reason = c.reason ? storedText(*c.reason) : QStringLiteral("(no reason)");
        EXPECT_EQ(badge.label + QLatin1Char('/') + variantName(badge.variant), QString::fromUtf8(c.badge))
            << reason.toStdString();
        EXPECT_EQ(stuckReasonActionLabel(c.reason, true), QString::fromUtf8(c.action)) << reason.toStdString();
        EXPECT_EQ(stuckReasonActionLabel(c.reason, false), QString::fromUtf8(c.actionWithoutAttention))
            << reason.toStdString();
    }
}

// Only the first comma counts, from index 12 on, and a space must follow it. In the fourth row the
// comma at 2 is too early, and the later one at 16 does not stand in for it; in the last row the
// comma at 14 has no space after it. A cut drops the comma and what follows and adds a space and
// an ellipsis.
TEST(LectureRowView, ASummaryIsCutOnlyAtALateFirstComma)
{
    const struct
    {
        const char *gist;
        const char *shown;
    } cases[] = {
        { "가나다라마바사아자차카타파하, 그리고 나머지", "가나다라마바사아자차카타파하 …" }, // comma at 14
        { "가나다라마바사아자차카타, 뒤", "가나다라마바사아자차카타 …" }, // comma at 12
        { "가나다라마바사아자차카, 뒤", "가나다라마바사아자차카, 뒤" }, // comma at 11
        { "가나, 다라마바사아자차카타파하, 끝", "가나, 다라마바사아자차카타파하, 끝" }, // comma at 2
        { "쉼표가 없는 긴 요약 문장입니다", "쉼표가 없는 긴 요약 문장입니다" },
        { "가나다라마바사아자차카타파하,붙은 쉼표", "가나다라마바사아자차카타파하,붙은 쉼표" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(lectureGistFirstClause(QString::fromUtf8(c.gist)), QString::fromUtf8(c.shown)) << c.gist;
}

TEST(LectureRowView, QmlReadsTheListsThroughModelsThatRedrawOnlyWhatChanged)
{
    const LectureRowView view = LectureRowView::of(pendingJob("actionRequired", "recoveredRecording"), false, now);
    LectureRowButtonRows rows;
    rows.setRow(view);
    ASSERT_EQ(rows.rowCount(), 1);
    LectureRowButtonList buttons;
    // The row travels through ValueRole as a QVariant, the way a QML delegate gets it.
    buttons.setButtonRow(rows.index(0).data(LectureRowButtonRows::ValueRole).value<LectureRowButtonRow>());
    ASSERT_EQ(buttons.count(), 2);
    EXPECT_EQ(buttons.rows().at(1).action, LectureRowAction::Delete);
    // A copy, changed and set again: the model has to recount when only fullWidth differs. Both
    // buttons remain in the row, but one is shown.
    LectureRowButtonRow stretched = buttons.buttonRow();
    stretched.fullWidth = true;
    buttons.setButtonRow(stretched);
    EXPECT_EQ(buttons.count(), 1) << "a full-width row shows only its first button";
    // Null means no progress. A processing card that has not moved gives 0.0, so QML can tell an
    // empty bar from a missing one.
    EXPECT_TRUE(view.progressValue().isNull());
    EXPECT_EQ(LectureRowView::of(server("processing"), false, now).progressValue(), QVariant(0.0));

    LectureRowView before;
    before.lines = { { QStringLiteral("하나") }, { QStringLiteral("둘") }, { QStringLiteral("셋") } };
    LectureRowLines lines;
    lines.setRow(before);
    // Attached after the first setRow, so filling the model is not counted.
    QSignalSpy changes(&lines, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&lines, &QAbstractItemModel::modelReset);
    LectureRowView ticked = before;
    ticked.progress = std::optional<double>(0.5);
    lines.setRow(ticked);
    EXPECT_TRUE(changes.isEmpty()) << "a progress tick leaves the lines alone";
    LectureRowView reworded = ticked;
    reworded.lines[1].tone = LectureRowTone::Danger;
    lines.setRow(reworded);
    ASSERT_EQ(changes.size(), 1);
    // The first two signal arguments are the ends of the changed range; both at row 1 means that
    // the lines around it were not touched.
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changes[0][1].value<QModelIndex>().row(), 1);
    // A model reset would make a QML view build its delegates anew.
    EXPECT_TRUE(resets.isEmpty());
}

} // namespace
} // namespace tavoni
