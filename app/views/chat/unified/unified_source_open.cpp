/*
 * Turns a source into a route and pushes it, after checking the lecture against the loaded list.
 * The route depends on the source alone; the list decides whether it is used.
 */
#include "app/views/chat/unified/unified_source_open.h"

#include "app/navigation/app_routes.h"
#include "app/providers/lecture_list_provider.h"
#include "app/shell/error_presenter.h"
#include "platform/router/location.h"
#include "platform/router/router.h"
#include "platform/state/container.h"

#include <algorithm>

namespace tavoni {

QString unifiedSourceRoute(const ChatSource &source)
{
    if (!source.lectureId)
        return QString();
    const QString path = detailLocation(*source.lectureId);
    router::Location::QueryItems query;
    // A book with a first page of 12 gets page=12 and no section. A book without a page falls
    // through to the titles, as other kinds do.
    if (source.sourceKind == QLatin1String("book") && source.firstPage) {
        query.append({ QStringLiteral("page"), QString::number(*source.firstPage) });
    } else {
        if (source.sectionTitle && !source.sectionTitle->isEmpty())
            query.append({ QStringLiteral("section"), *source.sectionTitle });
        // Section and subtopic are added independently, so either may appear alone; with neither,
        // the route is the plain lecture path.
        if (source.subtopicTitle && !source.subtopicTitle->isEmpty())
            query.append({ QStringLiteral("subtopic"), *source.subtopicTitle });
    }
    return router::Location::withQuery(path, query).toString();
}

void openUnifiedSource(const QObject *context, state::Container &run, router::Router *router, const ChatSource &source)
{
    // This check also protects the dereference of lectureId in the search below.
    if (!source.lectureId)
        return;
    const LectureListNotifier *list = run.read(lectureListProvider);
    // Before the list has loaded there is nothing to check against: the lecture screen says what it finds.
    if (list->hasValue()) {
        const QList<Lecture> &lectures = list->lectures();
        const bool listed = std::any_of(lectures.cbegin(), lectures.cend(),
            [&source](const Lecture &lecture) { return lecture.id == *source.lectureId; });
        // The user gets a message and nothing is pushed, so the current page stays.
        if (!listed) {
            ErrorPresenter::show(context, QStringLiteral("강의가 휴지통에 있거나 삭제돼 열 수 없어요."));
            return;
        }
    }
    if (router)
        router->pushPage(unifiedSourceRoute(source));
}

} // namespace tavoni
