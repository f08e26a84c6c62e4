/*
 * Makes up the outcome of processing a lecture recording or a PDF, with fixed Korean texts fitted
 * to the given length or page count. Nothing is random or read from a clock: the time stamp is
 * passed in, so equal arguments give equal results. For a lecture, the duration is first cut into
 * transcript segments, and the sections, boxes and notes are then built to point back at them. For
 * a book, one pass over the pages fills the manifest, chapters and overview together, which keeps
 * their chapter numbers in step.
 */
#include "tests/fakebackend/processed_lecture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tavoni::fakebackend {

namespace {

// A `QJsonDocument` holds an array or an object at its top, so those are the values to pass; a
// plain string or number would come out as an empty object.
std::string compact(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return document.toJson(QJsonDocument::Compact).toStdString();
}

/// What the teacher says in one section, line after line, round again for a long section.
struct SectionText
{
    // Must not be empty, because the line for a segment is picked modulo its size.
    QStringList spoken;
    /// The two sentences of the section's detailed notes.
    QString noted;
    QString notedToo;
    /// The section's line of the glance.
    QString glance;
};

// Entries are matched to `processedSectionTitles` by index. A title added there needs an entry
// here too: the array would still compile with one missing, but that section's `spoken` would be
// empty and the modulo in `processedResult` would divide by zero.
const std::array<SectionText, processedSectionTitles.size()> &sectionTexts()
{
    static const std::array<SectionText, processedSectionTitles.size()> texts { {
        { { "오늘 강의에서 다룰 내용을 먼저 훑어보겠습니다.",
              "지난 시간에 배운 내용과 어떻게 이어지는지도 짚어 볼게요.",
              "처음 나오는 용어는 그때그때 뜻을 정리하고 넘어갑니다." },
            "강의는 지난 시간의 내용을 되짚으며 오늘 다룰 범위를 먼저 보여 줍니다.",
            "처음 나오는 용어는 나올 때마다 뜻을 정리합니다.",
            "지난 시간과 이어지는 오늘의 범위와 새 용어를 먼저 정리해요." },
        { { "이제 오늘의 핵심 개념을 하나씩 살펴보겠습니다.", "이 원리는 앞에서 본 예와 같은 방식으로 적용됩니다.",
              "헷갈리기 쉬운 부분은 예를 들어 다시 설명할게요." },
            "핵심 개념은 정의와 예를 함께 보면 이해하기 쉽습니다.",
            "같은 원리가 여러 경우에 똑같이 적용된다는 점이 중요합니다.",
            "정의와 예를 함께 보고, 같은 원리가 여러 경우에 적용됨을 확인해요." },
        { { "오늘 배운 내용을 짧게 정리해 보겠습니다.", "시험에 자주 나오는 부분은 꼭 복습해 두세요.",
              "다음 시간에는 오늘 내용을 바탕으로 응용 문제를 풀어 봅니다." },
            "마지막으로 오늘 배운 내용을 세 가지로 정리합니다.", "다음 시간에는 이를 바탕으로 응용 문제를 풉니다.",
            "배운 내용을 세 가지로 묶고, 다음 시간의 응용 문제를 예고해요." },
    } };
    return texts;
}

// The answers repeat what `sectionTexts` says, so a change to those texts should be carried over
// here.
const char *selfCheck = "## 📝 자가 점검\n\n"
                        "**Q.** 새로 나온 용어는 언제 정리하나요? → **A.** 처음 나올 때마다 그 자리에서 정리해요.\n\n"
                        "**Q.** 핵심 개념을 이해하기 쉬운 방법은? → **A.** 정의와 예를 함께 보는 거예요.\n\n"
                        "**Q.** 다음 시간에는 무엇을 하나요? → **A.** 오늘 내용을 바탕으로 응용 문제를 풀어요.\n";

QString title(std::size_t section)
{
    return QString::fromUtf8(processedSectionTitles[section]);
}

} // namespace

std::string processedGist()
{
    return "강의의 목표와 흐름부터 핵심 개념, 정리까지";
}

// Needs a duration above zero, since finding a segment's section divides by it. With 60 seconds
// and three sections there are six segments of ten seconds, and the sections start at 0, 20 and
// 40.
FakeResult processedResult(double seconds, const std::string &stamp)
{
    const std::size_t sectionCount = processedSectionTitles.size();
    // Rounded to the nearest ten seconds and at least one: 95 seconds give ten segments, 4 seconds
    // give one.
    const int segmentCount = std::max(1, int(std::lround(seconds / 10)));
    const auto sectionStart = [&](std::size_t section) { return seconds * double(section) / double(sectionCount); };

    QJsonArray segments;
    // The first segment of each section, which its subsection names.
    std::array<int, processedSectionTitles.size()> firstSegment {};
    // Zero is a valid segment id, so -1 marks a section in which no segment starts.
    firstSegment.fill(-1);
    for (int i = 0; i < segmentCount; ++i) {
        const double start = seconds * i / segmentCount;
        // The last segment ends at exactly the duration, free of rounding; the others end on the
        // same expression that starts the next one, which leaves no gaps.
        const double end = i + 1 == segmentCount ? seconds : seconds * (i + 1) / segmentCount;
        // At 60 seconds the segment starting at 20 gives 20 * 3 / 60 = 1, the second section. The
        // upper bound keeps a rounded-up quotient from running past the last section.
        const std::size_t section = std::min(sectionCount - 1, std::size_t(start * double(sectionCount) / seconds));
        if (firstSegment[section] < 0)
            firstSegment[section] = i;
        const QStringList &spoken = sectionTexts()[section].spoken;
        // Counting from the section's first segment makes each section open with its own first
        // line. At 120 seconds a section has four segments, and with three lines the fourth
        // repeats the first.
        segments.append(QJsonObject { { "id", i }, { "start", start }, { "end", end },
            { "text", spoken[(i - firstSegment[section]) % spoken.size()] }, { "words", QJsonValue::Null } });
    }

    QJsonArray sections;
    QJsonArray boxes;
    QString detailed;
    QString glance;
    for (std::size_t section = 0; section < sectionCount; ++section) {
        const SectionText &text = sectionTexts()[section];
        // With 20 seconds there are two segments but three sections: the third starts at about
        // 13.3, where no segment begins, so it takes id 1, the segment from 10 to 20.
        const double start = sectionStart(section);
        // A recording too short for a segment per section lets a section start inside the last one.
        const int segmentId = firstSegment[section] >= 0 ? firstSegment[section] : segmentCount - 1;
        sections.append(QJsonObject { { "title", title(section) }, { "start", start },
            { "subsections",
                QJsonArray {
                    QJsonObject { { "id", segmentId }, { "start", start }, { "title", title(section) } } } } });
        // Title and text go in through one `arg` call, so a percent sign with a digit in the title
        // would not be taken for a placeholder.
        boxes.append(QJsonObject { { "start", start },
            { "box_md", QStringLiteral("**%1. %2** %3").arg(section + 1).arg(title(section), text.noted) } });
        detailed += QStringLiteral("## %1\n\n%2 %3\n\n").arg(title(section), text.noted, text.notedToo);
        glance += QStringLiteral("- **%1**: %2\n").arg(title(section), text.glance);
    }

    FakeResult result;
    result.transcriptsJson = compact(QJsonObject { { "segments", segments } });
    result.sectionsJson = compact(QJsonObject { { "sections", sections } });
    // Trimming drops the blank line left after the last section, and a single newline is put back.
    result.notes.detailedMd = detailed.trimmed().toStdString() + "\n";
    // The glance already ends in a newline, so the extra one leaves the blank line that sets the
    // list apart from the heading.
    result.notes.summaryMd = glance.toStdString() + "\n" + selfCheck;
    result.notes.boxesJson = compact(boxes);
    result.notes.updatedAt = stamp;
    result.suggestedQuestionsJson
        = compact(QJsonArray { "핵심 개념을 다른 예로 설명해 줄 수 있나요?", "시험에 자주 나오는 부분은 어디인가요?" });
    return result;
}

// Chapters take four pages each and the last takes what remains: 10 pages give 1 to 4, 5 to 8 and
// 9 to 10. With no pages the loop is skipped and the lists stay empty.
FakeBook processedBook(int pageCount, const std::string &pdfPath, const std::string &stamp)
{
    constexpr int pagesPerChapter = 4;
    const QString updatedAt = QString::fromStdString(stamp);
    QJsonArray labels;
    for (int page = 1; page <= pageCount; ++page)
        labels.append(QString::number(page));
    QJsonArray chapters;
    QJsonArray keyPoints;
    QJsonArray selfCheckItems;
    FakeBook book;
    book.pageCount = pageCount;
    book.pdfPath = pdfPath;
    for (int first = 1, number = 1; first <= pageCount; first += pagesPerChapter, ++number) {
        const int last = std::min(pageCount, first + pagesPerChapter - 1);
        const QString heading = QStringLiteral("%1장 %2~%3쪽").arg(number).arg(first).arg(last);
        const QString pages = QStringLiteral("%1쪽부터 %2쪽까지").arg(first).arg(last);
        chapters.append(QJsonObject { { "chapter_no", number }, { "title", heading }, { "first_page", first },
            { "last_page", last }, { "status", "done" }, { "can_retry", false }, { "updated_at", updatedAt },
            { "gist", QStringLiteral("%1의 중심 생각").arg(pages) },
            { "sections",
                QJsonArray { QJsonObject { { "title", QStringLiteral("%1쪽 본문").arg(first) }, { "first_page", first },
                    { "last_page", last } } } } });
        const QJsonArray blocks {
            QJsonObject { { "section", QJsonValue::Null },
                { "md", QStringLiteral("## %1\n이 장은 %2를 다뤄요 (p.%3).").arg(heading, pages).arg(first) } },
            QJsonObject { { "section", 0 },
                { "md", QStringLiteral("%1쪽의 첫 문단은 이 장의 중심 생각을 소개해요.").arg(first) } },
            QJsonObject {
                { "section", 0 }, { "md", QStringLiteral("이어지는 쪽에서는 그 생각을 예와 함께 풀어 가요.") } },
        };
        // Keyed by the same number as `chapter_no` in the manifest, counting from 1, so a chapter
        // listed there can be found here.
        book.chapterJson[number] = compact(QJsonObject {
            { "status", "done" }, { "updated_at", updatedAt }, { "blocks", blocks }, { "figures", QJsonArray {} } });
        keyPoints.append(QJsonObject { { "chapter_no", number }, { "heading", heading },
            { "md", QStringLiteral("- %1의 중심 생각을 예와 함께 정리해요.").arg(pages) } });
        selfCheckItems.append(QJsonObject { { "chapter_no", number },
            { "q", QStringLiteral("%1장은 몇 쪽을 다루나요?").arg(number) }, { "a", pages } });
    }
    // Put together after the loop because the JSON arrays are copied in by value; chapters
    // appended later would not show up.
    book.manifestJson = compact(QJsonObject { { "version", "v1" },
        { "pages",
            QJsonObject { { "page_count", pageCount }, { "label_source", "pdf" }, { "labels", labels },
                { "unreadable", QJsonArray {} } } },
        { "chapters", chapters } });
    book.overviewJson = compact(QJsonObject {
        { "lead_md", QStringLiteral("이 자료는 %1쪽, %2개 장으로 나뉘어요.").arg(pageCount).arg(chapters.size()) },
        { "updated_at", updatedAt }, { "chapters", keyPoints }, { "self_check", selfCheckItems } });
    return book;
}

} // namespace tavoni::fakebackend
