/*
 * Splits the selected ids by what may happen to each lecture and words the refusal, the question
 * and the report from that split. The sort functions look each id up in the map of the current
 * list, the refusal functions speak only when the split left nothing to act on, and the report
 * functions subtract the failures from what was attempted. All of it works on the values passed in
 * and sends nothing.
 */
#include "app/views/dashboard/selection/selection_copy.h"

#include "app/models/lecture_actions.h"
#include "app/models/lecture_kind_labels.h"
#include "app/models/sample_lecture_id.h"

#include <algorithm>

namespace tavoni {

LecturesById lecturesById(const QList<Lecture> &lectures)
{
    LecturesById byId;
    byId.reserve(lectures.size());
    for (const Lecture &lecture : lectures)
        byId.insert(lecture.id, lecture);
    return byId;
}

ExcludedFromDelete countExcludedFromDelete(
    const LecturesById &lectures, const QSet<QString> &toTrash, const QStringList &selected, int total)
{
    ExcludedFromDelete excluded;
    for (const QString &id : selected) {
        // Samples are skipped because sortDeleteSelection() has already taken them out of `total`.
        if (toTrash.contains(id) || isSampleLectureId(id))
            continue;
        const auto found = lectures.constFind(id);
        if (found == lectures.cend())
            continue;
        if (found->origin == LectureCardOrigin::server)
            ++excluded.inFlight;
        else
            ++excluded.local;
    }
    // The counts must never promise more than was left out: in flight keeps its share first.
    if (excluded.inFlight + excluded.local > total) {
        // With 3 in flight, 2 local and a total of 4, in flight stays 3, local falls to 1 and
        // other becomes 0.
        excluded.inFlight = std::clamp(excluded.inFlight, 0, std::max(total, 0));
        excluded.local = std::max(0, total - excluded.inFlight);
    }
    // Ids the lookup did not find were passed over in the loop and turn up here as the remainder.
    excluded.other = total - excluded.inFlight - excluded.local;
    return excluded;
}

DashboardDeleteDialogCopy dashboardDeleteDialogCopy(int count, bool isBook)
{
    const QString move = QStringLiteral("휴지통으로 이동");
    return { move,
        LectureKindLabels(isBook).trashBody(count)
            + QStringLiteral("\n30일 후 영구히 삭제되며, 그 전에는 휴지통에서 복원할 수 있어요."),
        move };
}

MoveSelection sortMoveSelection(const QStringList &selected, const LecturesById &lectures)
{
    MoveSelection selection;
    for (const QString &id : selected) {
        // Asked before the lookup, so an id refused here counts as a sample even when the list
        // does not hold it.
        if (!LectureActions::canManage(id)) {
            selection.sampleSelected = true;
            continue;
        }
        const auto found = lectures.constFind(id);
        if (found == lectures.cend())
            continue;
        if (found->origin == LectureCardOrigin::server)
            selection.movable.append(id);
        else
            selection.localSelected = true;
    }
    return selection;
}

DeleteSelection sortDeleteSelection(const QStringList &selected, const LecturesById &lectures)
{
    DeleteSelection selection;
    for (const QString &id : selected) {
        if (!LectureActions::canManage(id)) {
            ++selection.sampleCount;
            continue;
        }
        const auto found = lectures.constFind(id);
        if (found == lectures.cend())
            continue;
        // Kept apart from the origin test below: a server lecture that cannot be trashed sets
        // serverSelected without joining toTrash, and deleteRefusal() chooses its sentence by
        // exactly that.
        if (LectureActions::canTrash(*found))
            selection.toTrash.append(id);
        if (found->origin == LectureCardOrigin::server)
            selection.serverSelected = true;
        else
            selection.localSelected = true;
    }
    const QSet<QString> toTrash(selection.toTrash.cbegin(), selection.toTrash.cend());
    // With 5 selected, 2 to trash and 1 sample, 2 are left to explain. If one of them is in flight
    // and the other is gone from the list, excluded ends as 1 in flight, 0 local and 1 other.
    const int total = int(selected.size()) - int(toTrash.size()) - selection.sampleCount;
    selection.excluded = countExcludedFromDelete(lectures, toTrash, selected, total);
    return selection;
}

std::optional<QString> moveRefusal(const MoveSelection &selection)
{
    // One movable lecture is enough to go on; samples and local cards left out are mentioned later
    // by moveReport().
    if (!selection.movable.isEmpty())
        return std::nullopt;
    return selection.localSelected ? QStringLiteral("아직 정리를 시작하지 않은 녹음은 폴더를 옮길 수 없어요.")
                                   : QStringLiteral("옮길 수 있는 강의가 없어요.");
}

std::optional<QString> deleteRefusal(const DeleteSelection &selection)
{
    if (!selection.toTrash.isEmpty())
        return std::nullopt;
    if (!selection.localSelected)
        return QStringLiteral("정리 중인 강의는 삭제할 수 없어요. 정리가 끝난 뒤 삭제해주세요.");
    // Local and server cards leave in different ways, so a selection holding both needs the
    // sentence that names both ways. Past this point only local cards are left to explain.
    if (selection.serverSelected) {
        return QStringLiteral(
            "정리 중인 강의는 정리가 끝난 뒤, 아직 정리를 시작하지 않은 녹음은 카드의 「취소」로 지울 수 있어요.");
    }
    return QStringLiteral("아직 정리를 시작하지 않은 녹음은 여기서 지울 수 없어요. 카드의 「취소」를 눌러 주세요.");
}

SelectionReport moveReport(const MoveSelection &selection, int failures)
{
    QString suffix;
    if (selection.sampleSelected)
        suffix += QStringLiteral(" (샘플 강의는 옮길 수 없어 뺐어요)");
    if (selection.localSelected)
        suffix += QStringLiteral(" (정리를 시작하지 않은 녹음은 뺐어요)");
    // With 5 movable and 2 failures this gives 3. A single failure marks the whole report as
    // failed, although the other lectures did move.
    const int moved = int(selection.movable.size()) - failures;
    if (failures > 0)
        return { QStringLiteral("%1개 이동, %2개 실패").arg(moved).arg(failures) + suffix, true };
    return { QStringLiteral("%1개 강의 이동 완료").arg(moved) + suffix, false };
}

SelectionReport deleteReport(const DeleteSelection &selection, int failures)
{
    const ExcludedFromDelete &excluded = selection.excluded;
    QString suffix;
    if (excluded.inFlight > 0)
        suffix += QStringLiteral(" (정리 중 %1개는 제외)").arg(excluded.inFlight);
    if (excluded.local > 0)
        suffix += QStringLiteral(" (아직 정리를 시작하지 않은 녹음 %1개는 제외)").arg(excluded.local);
    if (excluded.other > 0)
        suffix += QStringLiteral(" (%1개는 지울 수 없어 뺐어요)").arg(excluded.other);
    if (selection.sampleCount > 0)
        suffix += QStringLiteral(" (샘플 강의는 지울 수 없어 뺐어요)");
    const int deleted = int(selection.toTrash.size()) - failures;
    if (failures > 0)
        return { QStringLiteral("%1개 삭제, %2개 실패").arg(deleted).arg(failures) + suffix, true };
    return { QStringLiteral("%1개 강의를 삭제했어요").arg(deleted) + suffix, false };
}

} // namespace tavoni
