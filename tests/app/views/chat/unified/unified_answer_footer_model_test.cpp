/*
 * Checks how the footer model turns an answer's sources and missing lectures into flat rows, a
 * headline and a line of text. The rows are read back through the model's roles, as a view would
 * read them, and compared whole with the expected list.
 */
#include "app/views/chat/unified/unified_answer_footer_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavoni {
namespace {

QString ko(const char *text)
{
    return QString::fromUtf8(text);
}

// The start time is derived from the rank, so rank 3 starts at 180 seconds and shows as "03:00".
// An empty section leaves the title unset, which is not the same as an empty string.
ChatSource footerSourceOf(qint64 rank, std::optional<QString> lectureId, const char *lectureTitle, const char *section)
{
    ChatSource source;
    source.rank = rank;
    source.lectureId = std::move(lectureId);
    source.lectureTitle = ko(lectureTitle);
    if (*section)
        source.sectionTitle = ko(section);
    source.startSeconds = rank * 60;
    return source;
}

struct ShownRow
{
    int kind;
    QString text;
    QString trailing;
    bool gone;
    bool located;

    bool operator==(const ShownRow &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints readable rows when a comparison
// fails.
void PrintTo(const ShownRow &row, std::ostream *out)
{
    *out << row.kind << " " << row.text.toStdString() << " | " << row.trailing.toStdString() << " gone=" << row.gone
         << " located=" << row.located;
}

std::vector<ShownRow> rowsOf(const UnifiedAnswerFooterModel &model)
{
    std::vector<ShownRow> rows;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        rows.push_back({ at.data(UnifiedAnswerFooterModel::KindRole).toInt(),
            at.data(UnifiedAnswerFooterModel::TextRole).toString(),
            at.data(UnifiedAnswerFooterModel::TrailingRole).toString(),
            at.data(UnifiedAnswerFooterModel::GoneRole).toBool(),
            at.data(UnifiedAnswerFooterModel::LocatedRole).toBool() });
    }
    return rows;
}

// Kept as int because KindRole is read back as an int.
constexpr int group = int(UnifiedAnswerFooterModel::RowKind::Group);
constexpr int source = int(UnifiedAnswerFooterModel::RowKind::Source);

TEST(UnifiedAnswerFooterModelTest, GroupsTheSourcesByLectureInRankOrder)
{
    // Chemistry leads with rank 1; biology follows with ranks 2 and 3 in one group although they
    // were given apart. The heading marks "## " are dropped, a missing section gives a row that is
    // not located, and the gone lecture shows a dash instead of "04:00".
    UnifiedAnswerFooterModel model;
    // Given out of rank order, with a gone lecture between them.
    model.setAnswer({ {
                          footerSourceOf(3, QStringLiteral("bio"), "생물", "## 해당 과정"),
                          footerSourceOf(1, QStringLiteral("chem"), "화학", "산과 염기"),
                          footerSourceOf(4, std::nullopt, "", "옛 자리"),
                          footerSourceOf(2, QStringLiteral("bio"), "생물", ""),
                      },
        { { QStringLiteral("phys"), ko("물리") } } });

    const std::vector<ShownRow> expected {
        { group, ko("화학"), QString(), false, false },
        { source, ko("산과 염기"), QStringLiteral("01:00"), false, true },
        { group, ko("생물"), QString(), false, false },
        { source, ko("위치 정보 없음"), QStringLiteral("02:00"), false, false },
        { source, ko("해당 과정"), QStringLiteral("03:00"), false, true },
        { group, ko("삭제된 강의"), QString(), true, false },
        { source, ko("옛 자리"), ko("—"), true, true },
    };
    EXPECT_EQ(rowsOf(model), expected);
    EXPECT_FALSE(model.headline().isEmpty());
    EXPECT_EQ(model.missingText(), ko("아직 준비 중인 물리 강의는 이번 답에서 빠졌어요"));
    EXPECT_TRUE(model.hasText());
}

TEST(UnifiedAnswerFooterModelTest, HasTextOnlyWithSourcesMissingLecturesOrTheOfferToAskAgain)
{
    UnifiedAnswerFooterModel model;
    QSignalSpy hasText(&model, &UnifiedAnswerFooterModel::hasTextChanged);
    EXPECT_FALSE(model.hasText());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.headline().isEmpty());

    model.setCanAskAgain(true);
    EXPECT_TRUE(model.hasText());
    model.setCanAskAgain(false);
    // A missing lecture counts even with an empty title, though it adds no rows.
    model.setAnswer({ {}, { { QStringLiteral("x"), QString() } } });
    EXPECT_TRUE(model.hasText());
    EXPECT_EQ(model.rowCount(), 0);
    model.setAnswer({});
    EXPECT_FALSE(model.hasText());
    // One signal per change of value: on and off with the offer to ask again, then on and off with
    // the missing lecture.
    EXPECT_EQ(hasText.size(), 4);
}

} // namespace
} // namespace tavoni
