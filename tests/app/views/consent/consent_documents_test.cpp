/*
 * Checks the rules behind the consent screen and the order of the survey's choices, without any
 * window. Lists of document types go in and the row order, labels, viewers and new-member answer
 * come out, while ConsentMarks combines the marks, versions and age row into whether sending is
 * allowed. The survey test feeds in scripted bytes in place of real randomness, so its shuffles
 * are the same on every run.
 */
#include "app/views/consent/acquisition_survey.h"
#include "app/views/consent/consent_documents.h"
#include "platform/ids/random_source.h"

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

namespace tavoni {
namespace {

// A type outside the known documents: it sorts after them, and its label falls back to the type's
// own text.
const QString unknown = QStringLiteral("marketing");

TEST(ConsentDocumentsTest, rows_come_in_the_known_order_then_the_rest_each_once)
{
    // Known types take their fixed order and repeats collapse into one row. The rest keep the
    // order they came in: "zz" stays ahead of "aa", so they are not sorted by name.
    const QList<std::pair<QStringList, QStringList>> cases {
        { { "youth", unknown, "terms", "terms" }, { "terms", "youth", unknown } },
        { { unknown, unknown }, { unknown } },
        { { "refund", "privacy", "zz", "terms", "aa" }, { "terms", "privacy", "refund", "zz", "aa" } },
        { {}, {} },
    };
    for (const auto &[owed, rows] : cases)
        EXPECT_EQ(sortByKnownOrder(owed), rows) << owed.join(',').toStdString();
}

TEST(ConsentDocumentsTest, known_documents_have_their_names_and_only_two_have_a_viewer)
{
    struct Case
    {
        QString type;
        QString label;
        // Empty when the document has no viewer to open.
        std::optional<QString> viewer;
    };
    const QList<Case> cases {
        { "terms", "(필수) 이용약관", QStringLiteral("terms") },
        { "privacy", "(필수) 개인정보 수집·이용", QStringLiteral("privacy") },
        { "refund", "(필수) 환불 정책", std::nullopt },
        { "youth", "(필수) 청소년 보호정책", std::nullopt },
        { unknown, "(필수) marketing", std::nullopt },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(consentRowLabel(c.type), c.label);
        EXPECT_EQ(consentViewerType(c.type), c.viewer) << c.type.toStdString();
    }
}

TEST(ConsentDocumentsTest, any_earlier_record_of_a_known_or_owed_document_makes_an_existing_member)
{
    auto record = [](QString type, QString version) { return ConsentRecord { type, version, std::nullopt }; };
    struct Case
    {
        const char *name;
        QList<ConsentRecord> records;
        bool newMember;
    };
    // The version plays no part: a terms record of version "0" is enough to make an existing
    // member. "ai_processing" is neither a known consent document nor owed here, so such a record
    // alone still leaves a new member.
    const QList<Case> cases {
        { "no records", {}, true },
        { "an old terms record", { record("terms", "0") }, false },
        { "a record of a known document not owed now", { record("refund", "1") }, false },
        { "a record of an owed unknown document", { record(unknown, "7") }, false },
        { "only the AI consent", { record("ai_processing", "3") }, true },
    };
    for (const Case &c : cases)
        EXPECT_EQ(isNewMember(c.records, { "terms", unknown }), c.newMember) << c.name;
}

TEST(ConsentDocumentsTest, sending_needs_every_mark_the_age_row_of_a_new_member_and_every_version)
{
    struct Case
    {
        const char *name;
        // Filled in the order owed types, marks, versions, new member, age confirmed. Cases that
        // stop after the versions rely on the defaults, which do not ask for the age row.
        ConsentMarks marks;
        bool allChecked;
        bool versionsReady;
    };
    const QMap<QString, QString> versions { { "terms", "3" }, { "youth", "1" } };
    const QMap<QString, bool> both { { "terms", true }, { "youth", true } };
    // The two answers are independent: a missing "youth" version leaves allChecked true and only
    // versionsReady false. With nothing owed, allChecked is false although no mark is missing, so
    // an empty list cannot pass as agreement.
    const QList<Case> cases {
        { "all marked", { { "terms", "youth" }, both, versions, false, false }, true, true },
        { "one unmarked", { { "terms", "youth" }, { { "terms", true }, { "youth", false } }, versions }, false, true },
        { "a new member without the age row", { { "terms", "youth" }, both, versions, true, false }, false, true },
        { "a new member with it", { { "terms", "youth" }, both, versions, true, true }, true, true },
        { "a version missing", { { "terms", "youth" }, both, { { "terms", "3" } } }, true, false },
        { "nothing owed", { {}, {}, versions }, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.marks.allChecked(), c.allChecked);
        EXPECT_EQ(c.marks.versionsReady(), c.versionsReady);
    }
}

TEST(ConsentDocumentsTest, all_agree_marks_the_age_row_of_a_new_member_too)
{
    ConsentMarks marks { { "terms" }, { { "terms", false } }, { { "terms", "1" } }, true, false };

    marks.setAll(true);
    EXPECT_TRUE(marks.allChecked());
    // Taking back the age mark alone is enough to undo the whole, although the terms stay marked.
    marks.ageConfirmed = false;
    EXPECT_FALSE(marks.allChecked());
}

/// Draws the values it was given, in turn.
class ScriptedRandom final : public ids::RandomSource
{
public:
    explicit ScriptedRandom(QList<quint8> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    void fill(std::span<quint8> bytes) override
    {
        for (quint8 &byte : bytes)
            byte = m_bytes.isEmpty() ? 0 : m_bytes.takeFirst();
    }

private:
    QList<quint8> m_bytes;
};

TEST(AcquisitionSurveyTest, the_four_answers_are_shuffled_and_other_and_skip_stay_last)
{
    // Collects the first key of each shuffle. One seed may well leave the order as it was, so the
    // test asks only that the eight seeds do not all start with the same key.
    QSet<QString> firsts;
    for (quint8 seed = 0; seed < 8; ++seed) {
        // Seed 0 gives only zeros, and seed 1 gives 1, 7, 13, 3, 5, 11, 17, 19. The largest
        // product, 7 * 19 = 133, still fits in a byte, so no value wraps.
        ScriptedRandom random({ seed, quint8(seed * 7), quint8(seed * 13), quint8(seed * 3), quint8(seed * 5),
            quint8(seed * 11), quint8(seed * 17), quint8(seed * 19) });
        const QList<SurveyChoice> choices = acquisitionSurveyChoices(random);
        QStringList keys;
        for (const SurveyChoice &choice : choices)
            keys.append(choice.key);
        ASSERT_EQ(keys.size(), 6);
        EXPECT_EQ(keys.mid(4), QStringList({ "other", "skipped" }));
        QStringList block = keys.mid(0, 4);
        // Sorting removes the effect of the shuffle, so the comparison checks that the four
        // answers are all present, with none lost or repeated.
        block.sort();
        EXPECT_EQ(block, QStringList({ "instagram", "other_social", "search", "word_of_mouth" }));
        firsts.insert(keys.first());
    }
    EXPECT_GT(firsts.size(), 1) << "the order never changes with the random source";
}

} // namespace
} // namespace tavoni
