/*
 * Checks the rows, the count and the error text that LectureListModel derives from the dashboard's
 * lecture list. A test feeds lectures or a failure into a hand-held list; a container passes them
 * through the filtered provider, whose notifier the model is given once. From then on the model
 * follows the notifier by itself, so later calls of show reach the rows without another
 * setLectures.
 */
#include "app/navigation/auth_state_source.h"
#include "app/providers/filtered_lectures_provider.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/lecture_list_view.h"
#include "app/views/dashboard/lecture_list_model.h"
#include "platform/state/container.h"
#include "tests/app/providers/hand_lecture_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// The two texts of a row in one comparable value; the stream operator lets a failed comparison
// print them readably.
struct ShownRow
{
    QString title;
    QString detailText;

    friend bool operator==(const ShownRow &, const ShownRow &) = default;
    friend std::ostream &operator<<(std::ostream &out, const ShownRow &row)
    {
        return out << row.title.toStdString() << " | " << row.detailText.toStdString();
    }
};

// The minute sets only createdAt, and with it the place in the list: a higher one comes nearer the
// top.
Lecture card(const char *id, const char *title, const char *status, int minute)
{
    Lecture made;
    made.id = QString::fromUtf8(id);
    made.title = QString::fromUtf8(title);
    made.status = QString::fromUtf8(status);
    made.createdAt = time::Instant::fromSeconds(1700000000) + std::chrono::minutes(minute);
    return made;
}

// The dashboard's rows over the dashboard list of a hand-fed lecture list.
class LectureListModelTest : public ::testing::Test
{
protected:
    void show(QList<Lecture> next, bool failing = false) { list.show(std::move(next), failing); }

    QList<ShownRow> rows() const
    {
        QList<ShownRow> shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row);
            shown.append({ at.data(LectureListModel::TitleRole).toString(),
                at.data(LectureListModel::DetailTextRole).toString() });
        }
        return shown;
    }

    test::HandLectureList list;
    state::Overrides overrides;
    // The list and the overrides are declared first because the container is built from them, and
    // the listener comes after the container it listens to.
    state::Container container { std::move(list.addTo(overrides)) };
    const state::Listener<FilteredLecturesNotifier> dashboardList = container.listen(filteredLecturesProvider);
    LectureListModel model;
};

TEST_F(LectureListModelTest, TheRowsShowEachCardsStatusAndLengthAndFollowTheList)
{
    Lecture done = card("A", "세포 분열", "completed", 0);
    // 3725 s is 1 h, 2 min and 5 s, shown as 1:02:05; the 95 s below become 01:35, with two digits
    // for the minutes when there is no hour.
    done.durationSeconds = 3725;
    Lecture processing = card("B", "광합성", "processing", 1);
    processing.durationSeconds = 95;
    processing.processProgress = 0.4;
    Lecture book = card("C", "생물학 교재", "completed", 2);
    book.sourceType = QStringLiteral("pdf");
    book.pageCount = 12;
    show({ done, processing, book });
    model.setLectures(container.read(filteredLecturesProvider));

    // A completed lecture has no status label; a book counts pages; progress is the server's while processing.
    EXPECT_EQ(rows(),
        (QList<ShownRow> {
            { QStringLiteral("생물학 교재"), QStringLiteral("12쪽") },
            { QStringLiteral("광합성"), QStringLiteral("정리중 40% · 01:35") },
            { QStringLiteral("세포 분열"), QStringLiteral("1:02:05") },
        }));

    show({ done, processing, book, card("D", "나중에 온 강의", "queued", 3) });
    EXPECT_EQ(model.count(), 4);
    EXPECT_EQ(rows().first().title, QStringLiteral("나중에 온 강의"));
}

TEST_F(LectureListModelTest, AFailedListSaysSoOverItsLastRowsUntilAListComesAgain)
{
    model.setLectures(container.read(filteredLecturesProvider));
    show({ card("A", "세포 분열", "completed", 0) });
    EXPECT_TRUE(model.error().isEmpty());

    // The list passed along with the failure is empty, yet the count stays 1: a failure does not
    // replace the rows.
    show({}, true);
    EXPECT_EQ(model.error(), LectureListModel::refreshFailedMessage);
    EXPECT_EQ(model.count(), 1);

    show({ card("A", "세포 분열", "completed", 0), card("B", "광합성", "completed", 1) });
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_EQ(model.count(), 2);

    // Without a notifier the model is empty and at rest, not waiting for a list.
    model.setLectures(nullptr);
    EXPECT_EQ(model.count(), 0);
    EXPECT_FALSE(model.loading());
}

} // namespace
} // namespace tavoni
