/*
 * Turns a status name into the badge and sentence of a lecture card. Two constant tables hold the
 * texts, one for lectures and a smaller one for PDF materials; `forStatus` picks an entry, copies
 * it and fills in the percentage from `wholePercent`.
 */
#include "app/models/lecture_status_copy.h"

#include <QHash>

#include <cmath>

namespace tavoni {

namespace {

using Table = QHash<QString, LectureStatusCopy>;

const Table &lectureTable()
{
    static const LectureStatusCopy waiting { QStringLiteral("대기중"), QStringLiteral("강의 정리를 기다리고 있어요") };
    static const Table table {
        { QStringLiteral("created"), waiting },
        { QStringLiteral("queued"), waiting },
        { QStringLiteral("assigned"), waiting },
        { QStringLiteral("importing"),
            { QStringLiteral("가져오는 중"), QStringLiteral("공유받은 파일을 가져오고 있어요") } },
        { QStringLiteral("preparing"),
            { QStringLiteral("준비 중"), QStringLiteral("파일을 올릴 준비를 하고 있어요") } },
        { QStringLiteral("uploading"),
            { QStringLiteral("업로드중 {progress}%"), QStringLiteral("파일을 올리고 있어요") } },
        { QStringLiteral("finalizing"),
            { QStringLiteral("마무리 중"), QStringLiteral("파일을 마무리하고 있어요. 잠시만 기다려 주세요") } },
        { QStringLiteral("processing"),
            { QStringLiteral("정리중 {progress}%"), QStringLiteral("강의를 정리하고 있어요 ({progress}%)") } },
        { QStringLiteral("failed"), { QStringLiteral("실패"), QStringLiteral("준비하고 있어요") } },
    };
    return table;
}

// Holds just the statuses whose PDF wording differs. The others, such as "uploading", are found in
// `lectureTable`.
const Table &pdfTable()
{
    static const LectureStatusCopy waiting { QStringLiteral("대기중"),
        QStringLiteral("앞 문서를 읽고 있어요. 차례가 오면 바로 시작해요") };
    static const Table table {
        { QStringLiteral("created"), waiting },
        { QStringLiteral("queued"), waiting },
        { QStringLiteral("assigned"), waiting },
        { QStringLiteral("processing"),
            { QStringLiteral("정리중 {progress}%"), QStringLiteral("PDF를 정리하고 있어요 ({progress}%)") } },
    };
    return table;
}

} // namespace

qint64 wholePercent(double fraction)
{
    // A nudge far below any progress step the server reports lifts the products that fall just short of a whole.
    constexpr double representationSlack = 1e-9;
    // The slack takes the sign of the fraction, so it pushes away from zero on both sides: -0.29
    // gives -29 just as 0.29 gives 29, while 0.999 becomes 99.900000001 and is still cut to 99.
    return static_cast<qint64>(
        std::trunc(fraction * 100 + (fraction < 0 ? -representationSlack : representationSlack)));
}

LectureStatusCopy LectureStatusCopy::forStatus(const QString &status, double progress, bool isBook)
{
    // A status in neither table keeps this general sentence and an empty label.
    LectureStatusCopy copy { {}, QStringLiteral("준비하고 있어요") };
    if (isBook && pdfTable().contains(status))
        copy = pdfTable().value(status);
    else if (lectureTable().contains(status))
        copy = lectureTable().value(status);
    // Texts without the placeholder pass through the replacements unchanged, so the progress
    // matters only for entries that show it.
    const QString percent = QString::number(wholePercent(progress));
    copy.label.replace(QStringLiteral("{progress}"), percent);
    copy.message.replace(QStringLiteral("{progress}"), percent);
    return copy;
}

} // namespace tavoni
