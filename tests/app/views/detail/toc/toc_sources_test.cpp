/*
 * Checks that TocSources carries a lecture's results and its completion from the providers to the
 * model and the button. The data providers are overridden with notifiers whose values are already
 * settled, and the lecture list is moved by hand. Changes arrive through the event loop, so events
 * are drained after following the lecture and again after the list changes.
 */
#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/services/library/result_data_service.h"
#include "app/views/detail/toc/toc_button.h"
#include "app/views/detail/toc/toc_model.h"
#include "app/views/detail/toc/toc_sources.h"
#include "platform/state/container.h"
#include "platform/state/service.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/views/detail/toc/toc_fixture.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");

// Never suspends, so the task it returns already holds its value. An empty optional can be passed
// on as well.
template<class T> QCoro::Task<std::optional<T>> settled(std::optional<T> value)
{
    co_return value;
}

// Only the notifier type has to be named by the caller; T is deduced from the value, which is
// moved into the task.
template<class Notifier, class T> Notifier *loaded(T value)
{
    auto *notifier = new Notifier;
    notifier->start(settled<T>(std::move(value)));
    return notifier;
}

// The table of contents of a lecture whose majors, notes and boxes are at hand, in a lecture list the test moves.
TEST(TocSourcesTest, TheModelAndTheButtonFollowTheLecturesResultsAndItsCompletion)
{
    test::HandLectureList list;
    state::Overrides overrides;
    list.addTo(overrides)
        .with(majorsDataProvider,
            [](state::Ref &, const QString &) { return loaded<MajorsDataNotifier>(test::tocMajors()); })
        .with(lectureNotesProvider,
            [](state::Ref &, const QString &) {
                return loaded<LectureNotesNotifier>(LectureNotes { test::tocNotes(), {}, std::nullopt });
            })
        .with(boxesDataProvider,
            [](state::Ref &, const QString &) { return loaded<BoxesDataNotifier>(QList<CoreBox> {}); })
        .with(resultDataServiceProvider,
            [](state::Ref &) { return state::Service<ResultDataService>::borrowing(nullptr); });
    // Takes the finished overrides, so they have to be complete by this point.
    state::Container run(std::move(overrides));
    TocModel model;
    TocButton button;
    // Declared last and therefore destroyed first, before the model, the button and the container
    // it works with.
    TocSources sources;
    // The receivers and the lecture are set before follow, so the first results already have
    // somewhere to go.
    sources.setModel(&model);
    sources.setButton(&button);
    sources.setLectureId(lecture);
    sources.follow(run, lecture);
    test::drainEvents();
    EXPECT_GT(model.rowCount(), 0) << "the majors are handed on";

    // The majors arrived while the lecture was not yet in the list; its completion comes in
    // separately with this entry.
    Lecture done;
    done.id = lecture;
    done.status = QStringLiteral("completed");
    list.show({ done });
    test::drainEvents();
    EXPECT_TRUE(sources.completed()) << "a completed lecture is seen as one";
    EXPECT_TRUE(model.available());
    EXPECT_EQ(sources.notes(), test::tocNotes());
    // The boxes were loaded as an empty list, which still counts as a value and not as missing
    // boxes.
    EXPECT_TRUE(sources.boxes().has_value());
}

} // namespace
} // namespace tavoni
