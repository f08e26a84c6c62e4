// The dashboard list's own work over 10,000 lectures, newest first: making the date sections and every row from
// nothing (as at the first showing, each midnight and each return to the foreground), what the first screen then
// asks of it (every role of the cards in view, whose views are made on first display), switching selection mode,
// and what each progress tick costs once the list is shown: the new list applied to the model as a diff (one row
// changed). One frame (16 ms) is the aim for the build and for a tick. Each cut is run many times and its median
// printed; the last line is the build.

#include "app/providers/lecture_sort.h"
#include "app/views/dashboard/list/lecture_sections_model.h"
#include "bench/median_ms.h"
#include "platform/time/clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tavoni;

namespace {

constexpr int kLectures = 10000;
constexpr int kRuns = 41;
/// Cards a tall window shows at once, with the list's cache above and below.
constexpr int kScreenRows = 20;

/// Cards of every state the list draws, an hour apart and newest first, so the sections run back over a year.
QList<Lecture> lectures()
{
    const char *statuses[] = { "completed", "completed", "completed", "processing", "failed", "queued", "uploading" };
    const time::Instant now = time::clock().now();
    QList<Lecture> cards;
    cards.reserve(kLectures);
    for (int i = 0; i < kLectures; ++i) {
        Lecture card;
        card.id = QStringLiteral("6f1c2a90-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        card.title = QStringLiteral("세포 생물학 %1강: 막 수송과 신호 전달").arg(i);
        card.status = QString::fromLatin1(statuses[i % 7]);
        card.createdAt = now - std::chrono::hours(i);
        card.listFieldsKnown = true;
        card.listGist = QStringLiteral("막 단백질이 물질을 옮기는 방식과, 세포가 신호를 받아들이는 과정");
        card.resultDownloaded = i % 5 != 0;
        card.durationSeconds = 3000 + i % 600;
        card.processProgress = (i % 100) / 100.0;
        card.progress = (i % 100) / 100.0;
        if (card.status == QLatin1String("failed")) {
            card.failureAction = QStringLiteral("retry");
            card.failureMessage = QStringLiteral("음성을 찾지 못했어요");
        }
        cards.append(card);
    }
    return cards;
}

/// The median of `kRuns` runs of `work`, in milliseconds; `prepare` runs before each, untimed.
double medianMs(const std::function<void()> &prepare, const std::function<int()> &work)
{
    return bench::medianMs(kRuns, prepare, [&work] { return std::size_t(work()); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QList<Lecture> list = lectures();
    std::printf("%d lectures, newest first; median of %d runs\n", kLectures, kRuns);

    std::unique_ptr<LectureSectionsModel> model;
    const double built = medianMs([&] { model = std::make_unique<LectureSectionsModel>(); },
        [&] {
            model->setLectureList(list, LectureSort::newest);
            return model->rowCount();
        });

    // A window's worth of cards, each with every role its delegate binds.
    const QList<int> roles = model->roleNames().keys();
    const auto readScreen = [&model, &roles] {
        int read = 0;
        for (int row = 0; row < kScreenRows; ++row) {
            for (const int role : roles)
                read += model->data(model->index(row), role).isValid() ? 1 : 0;
        }
        return read;
    };
    std::printf("rows built and the first %d cards' roles read: %.2f ms\n", kScreenRows,
        medianMs([&] { model = std::make_unique<LectureSectionsModel>(); },
            [&] {
                model->setLectureList(list, LectureSort::newest);
                return readScreen();
            }));

    // Entering selection mode works out again the cards whose buttons it turns off.
    bool selecting = false;
    std::printf("selection mode on or off: %.2f ms\n",
        medianMs([] {},
            [&] {
                selecting = !selecting;
                model->setSelectionMode(selecting);
                return model->rowCount();
            }));

    // The shown list; each tick moves one processing lecture on by a percent, as the server reports it.
    model = std::make_unique<LectureSectionsModel>();
    model->setLectureList(list, LectureSort::newest);
    readScreen();
    int changed = 0;
    const int ticking = 3; // a processing card near the top
    std::printf("tick: %.2f ms\n",
        medianMs([&] { list[ticking].processProgress = (++changed % 100) / 100.0; },
            [&] {
                model->setLectureList(list, LectureSort::newest);
                return model->rowCount();
            }));
    std::printf("%d rows built (sections, views left to first display): %.2f ms\n", kLectures, built);
    return 0;
}
