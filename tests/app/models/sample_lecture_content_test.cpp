// The sample lecture's bundled files must read through the app's own readers exactly as a server result would, and
// agree with each other: what the notes, the boxes and the script view pair up is only as good as these files.

#include "app/core/json_value.h"
#include "app/core/list_parse_ledger.h"
#include "app/models/notes/core_box.h"
#include "app/models/notes/core_box_pairing.h"
#include "app/models/script_segment.h"
#include "app/models/segment_words.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace {

using tavoni::ListParseSite;

// Drops are recorded and asked for under this scope. The box reader is given the same text, and a
// different one there would leave its drops out of the count checked.
const QString kScope = QStringLiteral("sample_lecture");
// Must equal the duration in the metadata, and also bounds the end of the script.
constexpr double kLectureSeconds = 845;

// Reads from the Qt resources compiled into the test program. A file that cannot be opened gives
// the same empty result as an empty file, so callers that need content check for it.
QByteArray bundled(const char *name)
{
    QFile file(QStringLiteral(":/assets/sample_lecture/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A parse error fails the test but does not stop it: the caller goes on with an invalid variant,
// which turns into empty maps and lists. A fatal assertion cannot be used here because the
// function returns a value.
QVariant bundledJson(const char *name)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bundled(name), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << name << ": " << error.errorString().toStdString();
    return document.toVariant();
}

QString bundledText(const char *name)
{
    return QString::fromUtf8(bundled(name));
}

// The id is that of the script segment where the subsection begins, and start must equal the start
// of that segment.
struct Subsection
{
    qint64 id;
    double start;
    QString title;
};

// Has no id of its own; its start must equal that of its first subsection.
struct Major
{
    QString title;
    double start;
    QList<Subsection> subsections;
};

// The sections tree read plainly, so a mistake in the file cannot hide behind a lenient reader.
QList<Major> sampleMajors()
{
    QList<Major> majors;
    // A missing or unreadable value becomes 0 or empty text, and the entry stays in the list, so
    // the comparisons in the tests still meet it.
    for (const QVariant &m : bundledJson("sections.json").toMap().value(QStringLiteral("sections")).toList()) {
        const QVariantMap major = m.toMap();
        Major read { major.value(QStringLiteral("title")).toString(), major.value(QStringLiteral("start")).toDouble(),
            {} };
        for (const QVariant &s : major.value(QStringLiteral("subsections")).toList()) {
            const QVariantMap sub = s.toMap();
            // The values are matched to the fields by position, so this order must follow the
            // struct: id, start, title.
            read.subsections.append({ sub.value(QStringLiteral("id")).toLongLong(),
                sub.value(QStringLiteral("start")).toDouble(), sub.value(QStringLiteral("title")).toString() });
        }
        majors.append(read);
    }
    return majors;
}

// The caller supplies the ledger so that it can ask about drops afterwards. The size check makes a
// dropped segment fail each test that reads the script through here.
QList<tavoni::ScriptSegment> sampleScript(tavoni::ListParseLedger &ledger)
{
    const QVariantList items = bundledJson("script.json").toMap().value(QStringLiteral("segments")).toList();
    const QList<tavoni::ScriptSegment> segments = tavoni::readScriptSegments(ledger, items, kScope);
    EXPECT_EQ(segments.size(), items.size());
    return segments;
}

TEST(SampleLectureContent, EveryFileIsBundled)
{
    // An empty result stands for a missing file as well, so one check covers both.
    for (const char *name : { "script.json", "detailed_notes.md", "summary.md", "boxes.json", "sections.json",
             "metadata.json", "quizzes.json", "suggested_questions.json" })
        EXPECT_FALSE(bundled(name).isEmpty()) << name;

    const QVariantMap metadata = bundledJson("metadata.json").toMap();
    EXPECT_EQ(metadata.value(QStringLiteral("title")).toString(), QStringLiteral("[샘플강의] 세포 주기란 무엇일까?"));
    EXPECT_EQ(metadata.value(QStringLiteral("duration_seconds")).toInt(), kLectureSeconds);
}

TEST(SampleLectureContent, ScriptReadsWithoutDropsAndEveryWordMapIsUsable)
{
    tavoni::ListParseLedger ledger;
    const QList<tavoni::ScriptSegment> segments = sampleScript(ledger);
    // Asking for segments is enough, since words dropped inside a segment are counted toward the
    // script too.
    EXPECT_EQ(ledger.droppedFor(ListParseSite::scriptSegments, kScope), 0);
    // Stops the test here, because first() and last() below need at least one segment.
    ASSERT_FALSE(segments.isEmpty());
    EXPECT_EQ(segments.first().start, 0);
    // The last segment must end after 840 and no later than 845 seconds, so that the script covers
    // the lecture without running past it.
    EXPECT_GT(segments.last().end, kLectureSeconds - 5);
    EXPECT_LE(segments.last().end, kLectureSeconds);

    double previousEnd = 0;
    for (int i = 0; i < segments.size(); ++i) {
        const tavoni::ScriptSegment &segment = segments[i];
        const std::string where = "segment " + std::to_string(segment.id);
        // Ids must run 0, 1, 2 and so on in list order.
        EXPECT_EQ(segment.id, i) << where;
        // Silence between segments is allowed; only an overlap fails.
        EXPECT_GE(segment.start, previousEnd) << where << " overlaps the one before";
        ASSERT_FALSE(segment.words.isEmpty()) << where;
        // The first and last word must touch the ends of the segment exactly. Between them, words
        // may have gaps but may not overlap, and each must last longer than zero.
        EXPECT_EQ(segment.words.first().start, segment.start) << where;
        EXPECT_EQ(segment.words.last().end, segment.end) << where;
        double wordEnd = segment.start;
        for (const tavoni::WordTimestamp &word : segment.words) {
            EXPECT_GE(word.start, wordEnd) << where << " " << word.word.toStdString();
            EXPECT_GT(word.end, word.start) << where << " " << word.word.toStdString();
            wordEnd = word.end;
        }
        // The map is usable only if the words, white space aside, spell out the text of the
        // segment. A single differing character would leave the segment without word lookup and
        // phrases.
        const tavoni::SegmentWords map = tavoni::buildSegmentWords(segment);
        EXPECT_TRUE(map.usable) << where << " words do not spell the text";
        // In a usable map the first word belongs to a phrase, so a range must exist for it.
        EXPECT_EQ(map.phraseRangeOf(0).has_value(), map.usable) << where;
        previousEnd = segment.end;
    }
}

TEST(SampleLectureContent, SectionsStartAtTheirScriptSegments)
{
    tavoni::ListParseLedger ledger;
    QHash<qint64, double> segmentStarts;
    for (const tavoni::ScriptSegment &segment : sampleScript(ledger))
        segmentStarts.insert(segment.id, segment.start);

    const QList<Major> majors = sampleMajors();
    EXPECT_GE(majors.size(), 4);
    EXPECT_LE(majors.size(), 6);
    // Starts below zero so that a first subsection at 0 passes the strict comparison. It is not
    // reset for each major, so starts must rise through the whole lecture.
    double previousStart = -1;
    for (const Major &major : majors) {
        const std::string where = major.title.toStdString();
        EXPECT_GE(major.subsections.size(), 2) << where;
        EXPECT_LE(major.subsections.size(), 4) << where;
        // The count checks above do not stop the test, and first() below needs an entry.
        ASSERT_FALSE(major.subsections.isEmpty()) << where;
        EXPECT_EQ(major.start, major.subsections.first().start) << where;
        for (const Subsection &sub : major.subsections) {
            // Must come before the lookup: value() gives 0 for an unknown id, which could pass for
            // a real start.
            ASSERT_TRUE(segmentStarts.contains(sub.id)) << where << ": no segment " << sub.id;
            EXPECT_EQ(sub.start, segmentStarts.value(sub.id)) << where << ": " << sub.title.toStdString();
            EXPECT_GT(sub.start, previousStart) << where << ": " << sub.title.toStdString();
            previousStart = sub.start;
        }
    }
}

TEST(SampleLectureContent, EachMajorHasOneBoxThatRenumbersExactly)
{
    tavoni::ListParseLedger ledger;
    const QList<tavoni::CoreBox> boxes
        = tavoni::readCoreBoxes(ledger, bundledJson("boxes.json").toList(), QStringLiteral("sample_lecture"));
    EXPECT_EQ(ledger.droppedFor(ListParseSite::coreBoxes, kScope), 0);

    const QList<Major> majors = sampleMajors();
    // Stops on a mismatch because the loops below use one index for both lists.
    ASSERT_EQ(boxes.size(), majors.size());
    QList<std::optional<double>> majorStarts;
    QList<std::optional<int>> ownBox;
    for (int i = 0; i < majors.size(); ++i) {
        majorStarts.append(majors[i].start);
        // Box i is expected for major i, so four majors must pair as 0, 1, 2, 3.
        ownBox.append(i);
    }
    EXPECT_EQ(tavoni::pairBoxesWithMajors(boxes, majorStarts), ownBox);

    for (int i = 0; i < majors.size(); ++i) {
        const std::string where = majors[i].title.toStdString();
        const int number = i + 1;
        // The pairing gets the number of the major, counted from one, and how many items to
        // expect, and cuts the box into one chunk for each.
        const tavoni::CoreBoxPairing pairing
            = tavoni::pairCoreBox(boxes[i].boxMarkdown, number, static_cast<int>(majors[i].subsections.size()));
        EXPECT_TRUE(pairing.paired) << where;
        // Text before the first item would add a chunk and a missing item would take one away. The
        // test stops in both cases, since k also indexes the subsections.
        ASSERT_EQ(pairing.chunks.size(), majors[i].subsections.size()) << where << ": a lead-in or a missing item";
        for (int k = 0; k < pairing.chunks.size(); ++k) {
            // For the second major the first line reads "**2-1. title**". The title is filled in
            // last, so that a percent sign with a digit in it is not taken for a place to fill.
            const QString itemLine
                = QStringLiteral("**%1-%2. %3**").arg(number).arg(k + 1).arg(majors[i].subsections[k].title);
            EXPECT_EQ(pairing.chunks[k].itemLine, itemLine) << where;
            EXPECT_FALSE(pairing.chunks[k].body.isEmpty()) << where;
        }
    }
}

// The notes are cut where the lecture detail screen cuts them: major titles after "## ", subtopics after "### ".
TEST(SampleLectureContent, NoteHeadingsCarryTheSectionTitles)
{
    const QString notes = bundledText("detailed_notes.md");
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_FALSE(notes.contains(QStringLiteral("```"))) << "a fence would hide the headings after it";

    // The multiline option lets ^ and $ match at each line. White space is required straight after
    // the two hashes, which keeps "### " lines from counting as majors.
    static const QRegularExpression majorHeading(
        QStringLiteral("^##[ \\t]+(.+)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression subtopicHeading(
        QStringLiteral("^###[ \\t]+(.+)$"), QRegularExpression::MultilineOption);

    QStringList majorTitles;
    QList<qsizetype> chunkStarts;
    // Titles and offsets are collected in step, so entry i of both lists belongs to the same
    // heading.
    for (auto it = majorHeading.globalMatch(notes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        majorTitles.append(match.captured(1).trimmed());
        chunkStarts.append(match.capturedStart());
    }
    const QList<Major> majors = sampleMajors();
    QStringList expectedMajors;
    for (const Major &major : majors)
        expectedMajors.append(major.title);
    // Once the titles match, there is one chunk start for each major, which the loop below relies
    // on.
    ASSERT_EQ(majorTitles, expectedMajors);
    EXPECT_EQ(chunkStarts.first(), 0) << "text before the first major would be a section of its own";

    for (int i = 0; i < majors.size(); ++i) {
        // A chunk runs up to the next major heading, or to the end of the notes for the last one.
        const qsizetype end = i + 1 < chunkStarts.size() ? chunkStarts[i + 1] : notes.size();
        const QString chunk = notes.mid(chunkStarts[i], end - chunkStarts[i]);
        QStringList subtopics;
        for (auto it = subtopicHeading.globalMatch(chunk); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // The pattern also accepts a tab, so that such a heading is found and reported here
            // instead of being passed over.
            EXPECT_EQ(chunk.at(match.capturedStart() + 3), u' ') << "only \"### \" opens a subtopic";
            subtopics.append(match.captured(1).trimmed());
        }
        QStringList expectedSubtopics;
        for (const Subsection &sub : majors[i].subsections)
            expectedSubtopics.append(sub.title);
        EXPECT_EQ(subtopics, expectedSubtopics) << majors[i].title.toStdString();
    }
}

TEST(SampleLectureContent, SummaryEndsWithSelfCheckQuestions)
{
    // One to three hashes, then the two words anywhere in the line, with or without a space
    // between them.
    static const QRegularExpression heading(QStringLiteral("^#{1,3}\\s*.*자가\\s*점검.*$"));
    // Group 2 is the question and group 4 the answer: "- **Q.** 가? → **A.** 나" gives "가?" and "나".
    // The list mark falls into group 1, and the dots are optional.
    static const QRegularExpression question(
        QStringLiteral("^(.*?)\\*\\*Q\\.?\\*\\*\\s*(.+?)\\s*(→|->)\\s*\\*\\*A\\.?\\*\\*\\s*(.+)$"));

    const QStringList lines = bundledText("summary.md").split(QLatin1Char('\n'));
    qsizetype headingLine = -1;
    for (qsizetype i = 0; i < lines.size() && headingLine < 0; ++i) {
        if (heading.match(lines[i].trimmed()).hasMatch())
            headingLine = i;
    }
    // Fails both when no heading was found, which leaves -1, and when it is on the first line with
    // no summary above it.
    ASSERT_GT(headingLine, 0) << "no self-check heading after the summary";

    int questions = 0;
    // The questions must close the file: after the heading, only blank lines and question lines
    // are accepted.
    for (qsizetype i = headingLine + 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch match = question.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << "not a question line: " << lines[i].toStdString();
        // A second arrow or marker would cut the line elsewhere when the self-check editor saves it.
        for (const QString &part : { match.captured(2), match.captured(4) }) {
            EXPECT_FALSE(part.trimmed().isEmpty()) << lines[i].toStdString();
            EXPECT_FALSE(part.contains(QStringLiteral("→")) || part.contains(QStringLiteral("->"))
                || part.contains(QStringLiteral("**")))
                << lines[i].toStdString();
        }
        ++questions;
    }
    EXPECT_GE(questions, 3);
}

TEST(SampleLectureContent, QuizzesOfferASetOfEachKindAboutTheLecture)
{
    // Subtopics are kept by major, so a quiz item that names a real subtopic under the wrong major
    // still fails.
    QHash<QString, QSet<QString>> subtopicsOfMajor;
    for (const Major &major : sampleMajors()) {
        for (const Subsection &sub : major.subsections)
            subtopicsOfMajor[major.title].insert(sub.title);
    }

    QStringList kinds;
    for (const QVariant &entry : bundledJson("quizzes.json").toList()) {
        const QVariantMap session = entry.toMap().value(QStringLiteral("session")).toMap();
        const QString kind = session.value(QStringLiteral("quiz_type")).toString();
        kinds.append(kind);
        const QVariantList items = entry.toMap().value(QStringLiteral("items")).toList();
        EXPECT_FALSE(items.isEmpty()) << kind.toStdString();
        for (const QVariant &i : items) {
            const QVariantMap item = i.toMap();
            const std::string where
                = kind.toStdString() + " " + item.value(QStringLiteral("question")).toString().toStdString();
            EXPECT_TRUE(tavoni::isJsonInteger(item.value(QStringLiteral("id")))) << where;
            EXPECT_FALSE(item.value(QStringLiteral("question")).toString().isEmpty()) << where;
            const QString answer = item.value(QStringLiteral("answer")).toString();
            const QStringList options = item.value(QStringLiteral("options")).toStringList();
            // The answer must suit its kind. An ox answer is a capital O or X; a multiple answer
            // is one capital letter within the options, so four options allow A to D and an empty
            // list allows none. Other kinds need only some text.
            if (kind == u"ox")
                EXPECT_TRUE(answer == u"O" || answer == u"X") << where;
            else if (kind == u"multiple")
                EXPECT_TRUE(answer.size() == 1 && answer[0] >= u'A' && answer[0].unicode() < u'A' + options.size())
                    << where;
            else
                EXPECT_FALSE(answer.trimmed().isEmpty()) << where;
            const QString major = item.value(QStringLiteral("source_major")).toString();
            // An unknown major gives an empty set, so it fails here too.
            EXPECT_TRUE(
                subtopicsOfMajor.value(major).contains(item.value(QStringLiteral("source_subtopic")).toString()))
                << where << ": its source is not a subsection of the lecture";
        }
    }
    // Sorted because the order of the sets in the file is free. Comparing whole lists also rejects
    // a kind that appears twice.
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList { "multiple", "ox", "qna", "short" }));
}

TEST(SampleLectureContent, SuggestedQuestionsAreTexts)
{
    const QVariantList questions
        = bundledJson("suggested_questions.json").toMap().value(QStringLiteral("lecture")).toList();
    EXPECT_GE(questions.size(), 3);
    for (const QVariant &q : questions) {
        const QVariant text = q.toMap().value(QStringLiteral("text"));
        // The type is checked first because toString() would turn a number into text and hide the
        // mistake.
        EXPECT_EQ(text.typeId(), QMetaType::QString);
        EXPECT_FALSE(text.toString().trimmed().isEmpty());
    }
}

} // namespace
