#pragma once

#include "app/models/intro_tour.h"
#include "app/models/lecture.h"
#include "app/providers/audio/player_status.h"
#include "app/providers/detail_entry/detail_entry.h"
#include "app/providers/navigation_state.h"
#include "app/services/library/folder.h"
#include "app/views/detail/layout/detail_layout.h"
#include "app/views/detail/layout/lecture_tabs.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace detail_page {
Q_NAMESPACE
QML_NAMED_ELEMENT(DetailPage)
/// What "/detail/<id>" shows: a wait or a failure before the entry is known, the not-found page, the lecture screen,
/// the book screen, or the wait for a book still being processed.
enum class DetailPage {
    pending,
    failed,
    notFound,
    lecture,
    book,
    bookProcessing,
    // QML reads only keys that start upper-case.
    Pending = pending,
    Failed = failed,
    NotFound = notFound,
    Lecture = lecture,
    Book = book,
    BookProcessing = bookProcessing
};
Q_ENUM_NS(DetailPage)
} // namespace detail_page

using detail_page::DetailPage;

namespace detail_content {
Q_NAMESPACE
QML_NAMED_ELEMENT(DetailContent)
/// What the lecture screen shows of its lecture: the list loading, the list unreadable, the lecture not in the list,
/// or the lecture.
enum class DetailContent {
    loading,
    failed,
    missing,
    ready,
    // QML reads only keys that start upper-case.
    Loading = loading,
    Failed = failed,
    Missing = missing,
    Ready = ready
};
Q_ENUM_NS(DetailContent)
} // namespace detail_content

using detail_content::DetailContent;

/// What "/detail/<id>" shows as its lecture's entry changes. The first resolved entry is kept for the page's life,
/// so a later lookup that is pending or fails does not tear the screen down; only "not found" (deleted for good, or
/// unknown to the server) replaces it. A book follows its entry as it is now: it opens once its processing is done.
class DetailRouteState
{
public:
    struct Step
    {
        DetailPage page = DetailPage::pending;
        /// Record the opening now: the first time a lecture or a ready book not in the trash shows.
        bool recordOpen = false;

        friend bool operator==(const Step &, const Step &) = default;
    };

    Step take(const DetailEntry &entry);
    /// Another lecture on the same page starts over.
    void reset();

private:
    std::optional<DetailEntry> m_resolved;
    bool m_openRecorded = false;
};

/// What a "/detail/<id>" location asks of the screen.
struct DetailRouteArgs
{
    QString lectureId;
    /// A conversation to open; present (even empty) means the chat page.
    std::optional<QString> chat;
    /// The titles of a major and a subtopic of the notes to show.
    std::optional<QString> section;
    std::optional<QString> subtopic;
    /// Only the book screen reads it; text that is not a whole number is none.
    std::optional<int> page;
    std::optional<IntroTourRequest> tourRequest;

    friend bool operator==(const DetailRouteArgs &, const DetailRouteArgs &) = default;
};

/// Reads the route's path parameters, decoded query and extra object.
DetailRouteArgs detailRouteArgsOf(const QVariantMap &params, const QVariantMap &query, const QVariant &extra);

/// The note jump a route asks for: the major and subtopic titles, an empty one as none; none at all when both are.
struct RouteNoteJump
{
    std::optional<QString> majorTitle;
    std::optional<QString> subtopicTitle;

    friend bool operator==(const RouteNoteJump &, const RouteNoteJump &) = default;
};
std::optional<RouteNoteJump> routeNoteJumpOf(const DetailRouteArgs &args);

/// The page the phone pager opens on: the chat when the route names one, else the lecture's last page.
PhonePill initialPhonePill(const DetailRouteArgs &args, const LectureViewState &view);

/// Leaving by the back key waits while a quiz is being solved where the study side shows (the phone's study pages,
/// or the open pane); a collapsed pane never holds it.
bool backKeyBlocked(DetailShape shape, const LectureViewState &view);

/// The room under the floating tour card for the player: by its phase, and never under 20.
double floatingTourBottom(PlayerPhase phase);
/// The reading lists' bottom room for a floating tour card of `cardHeight`: the player's room, the card and 8; 0
/// while no card floats or it has not been measured.
double tourReserveOf(bool cardFloats, double cardHeight, PlayerPhase phase);
/// The tour's card floats over the reading side on a wide screen whose tour placement is below the content.
bool tourCardFloats(DetailShape shape, bool tourOn, IntroTourPlacement placement);

/// The lecture's folder's name in `folders`, else the default folder's, else "강의함".
QString detailFolderLabel(const std::optional<QString> &folderId, const QList<Folder> &folders);
/// "<date> · <length>", the headers' second line.
QString detailSubtitle(const Lecture &lecture);

} // namespace tavoni
