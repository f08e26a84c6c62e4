/*
 * Holds the lecture route's decisions apart from any screen object: reading the location's
 * arguments, choosing the page as entries arrive, and working out back key, tour card and header
 * values. DetailRouteState alone keeps something between calls, namely the first resolved entry
 * and whether the opening was recorded; the free functions depend on their arguments only.
 */
#include "app/views/detail/entry/lecture_detail_logic.h"

#include "app/core/formatters.h"

namespace tavoni {

namespace {

// Keeps a key that is there but empty apart from a missing one: "?chat=" gives an empty string, no
// chat key gives none.
std::optional<QString> queryText(const QVariantMap &query, const QString &key)
{
    const auto found = query.constFind(key);
    if (found == query.constEnd())
        return std::nullopt;
    return found->toString();
}

std::optional<QString> unlessEmpty(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

/// A book is shown once its lecture is done with, one way or another; until then it waits.
bool bookReady(const DetailEntry &entry)
{
    // An entry without a lecture has no status to wait for, so it counts as ready.
    if (!entry.lecture())
        return true;
    const QString &status = entry.lecture()->status;
    return status == QLatin1String("completed") || status == QLatin1String("failed")
        || status == QLatin1String("archived");
}

} // namespace

DetailRouteState::Step DetailRouteState::take(const DetailEntry &entry)
{
    // Checked before the kept entry, so it wins even after a resolved one. The kept entry is not
    // cleared, and a later entry of another kind shows the page again.
    if (entry.kind() == DetailEntryKind::notFound)
        return { DetailPage::notFound };
    if (!m_resolved) {
        if (entry.kind() == DetailEntryKind::failed)
            return { DetailPage::failed };
        if (entry.kind() == DetailEntryKind::pending)
            return { DetailPage::pending };
        m_resolved = entry;
    }
    // The flag is set only when a recording is really asked for, so a refused one does not use up
    // the single chance.
    const auto recordOnce = [this](bool shouldRecord) {
        if (!shouldRecord || m_openRecorded)
            return false;
        m_openRecorded = true;
        return true;
    };
    if (!m_resolved->isBook())
        return { DetailPage::lecture, recordOnce(m_resolved->shouldRecordOpen()) };
    // A book takes the newest resolved entry and falls back to the kept one while a lookup is
    // pending or failed. A book first resolved as still in process gives bookProcessing and
    // records nothing; once its status is "completed" it gives book, with recordOpen true that one
    // time.
    const DetailEntry &book = entry.kind() == DetailEntryKind::resolved ? entry : *m_resolved;
    if (!bookReady(book))
        return { DetailPage::bookProcessing };
    return { DetailPage::book, recordOnce(book.shouldRecordOpen()) };
}

void DetailRouteState::reset()
{
    m_resolved.reset();
    m_openRecorded = false;
}

DetailRouteArgs detailRouteArgsOf(const QVariantMap &params, const QVariantMap &query, const QVariant &extra)
{
    DetailRouteArgs args;
    args.lectureId = params.value(QStringLiteral("lectureId")).toString();
    args.chat = queryText(query, QStringLiteral("chat"));
    args.section = queryText(query, QStringLiteral("section"));
    args.subtopic = queryText(query, QStringLiteral("subtopic"));
    bool isNumber = false;
    // " 12 " gives 12, while "12a", an empty text and a missing key give none. Zero and negative
    // numbers pass through unchecked.
    const int page = queryText(query, QStringLiteral("page")).value_or(QString()).trimmed().toInt(&isNumber);
    if (isNumber)
        args.page = page;
    // The type must match exactly, so an extra of another type leaves the request unset instead of
    // a default-made one.
    if (extra.metaType() == QMetaType::fromType<IntroTourRequest>())
        args.tourRequest = extra.value<IntroTourRequest>();
    return args;
}

std::optional<RouteNoteJump> routeNoteJumpOf(const DetailRouteArgs &args)
{
    RouteNoteJump jump { unlessEmpty(args.section), unlessEmpty(args.subtopic) };
    if (!jump.majorTitle && !jump.subtopicTitle)
        return std::nullopt;
    return jump;
}

PhonePill initialPhonePill(const DetailRouteArgs &args, const LectureViewState &view)
{
    return args.chat ? PhonePill::chat : phonePillOf(view);
}

bool backKeyBlocked(DetailShape shape, const LectureViewState &view)
{
    // An open wide pane shows the study side whatever onStudy says; on the phone onStudy decides.
    const bool studyShows = (shape == DetailShape::phone && view.onStudy) || shape == DetailShape::wideOpen;
    return studyShows && view.studySub == StudySubTab::quiz && view.quizState != QuizViewState::list;
}

double floatingTourBottom(PlayerPhase phase)
{
    double player = 0;
    switch (phase) {
    case PlayerPhase::none:
        player = 0;
        break;
    case PlayerPhase::loading:
    case PlayerPhase::failed:
        player = 68;
        break;
    case PlayerPhase::ready:
        player = 80;
        break;
    }
    // Only the phase without a player falls under the floor, going from 0 to 20; the others keep
    // 68 or 80.
    return std::max(player, 20.0);
}

double tourReserveOf(bool cardFloats, double cardHeight, PlayerPhase phase)
{
    if (!cardFloats || cardHeight <= 0)
        return 0;
    // A card 120 high over a ready player reserves 80 + 120 + 8 = 208, and with no player 20 + 120
    // + 8 = 148.
    return floatingTourBottom(phase) + cardHeight + 8;
}

bool tourCardFloats(DetailShape shape, bool tourOn, IntroTourPlacement placement)
{
    return shape != DetailShape::phone && tourOn && placement == IntroTourPlacement::bottom;
}

QString detailFolderLabel(const std::optional<QString> &folderId, const QList<Folder> &folders)
{
    if (folderId) {
        for (const Folder &folder : folders) {
            if (folder.id == *folderId)
                return folder.name;
        }
    }
    // Reached without a folder id and also when the id matches no folder in the list.
    for (const Folder &folder : folders) {
        if (folder.isDefault)
            return folder.name;
    }
    return QStringLiteral("강의함");
}

QString detailSubtitle(const Lecture &lecture)
{
    return formatters::date(lecture.createdAt) + QStringLiteral(" · ") + lecture.lengthText();
}

} // namespace tavoni
