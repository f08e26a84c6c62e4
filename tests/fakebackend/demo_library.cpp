/*
 * Fills a fake library with folders and lectures whose contents are fixed and whose dates are
 * counted back from a given moment. demoTask makes a bare row, and the `completed` lambda in
 * seedDemoLibrary turns one into a finished lecture, with resultOf building its transcript,
 * sections and notes from an Outline. Rows that need something special are changed after that and
 * before they are added. seedDatedRows runs last and borrows the same lambda, but places its rows
 * by local calendar days instead of hours.
 */
#include "tests/fakebackend/demo_library.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QDate>
#include <QTime>

#include <algorithm>
#include <optional>

namespace tavoni::fakebackend {

namespace {

// The ids are fixed so that the folders and the lectures filed in them agree, and stay the same
// from run to run.
constexpr char majorFolderId[] = "ffaa222f-a18c-4414-a192-609ef94f6fe9";
constexpr char generalFolderId[] = "3be5b70c-ab36-4f7a-b923-209d44af842b";

// Serialises an array or an object without whitespace. A value that is neither converts to an
// empty object and gives "{}".
std::string compact(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return document.toJson(QJsonDocument::Compact).toStdString();
}

/// What a short finished lecture leaves: two sections of two sentences each, their notes and one box per section.
struct Outline
{
    QString firstSection;
    QString firstSentence;
    QString secondSentence;
    QString secondSection;
    QString thirdSentence;
    QString fourthSentence;
    // A Markdown bullet list, put into the summary notes unchanged.
    QString summary;
    // Becomes the single entry of the suggested questions.
    QString question;
};

// Spreads the outline evenly over the recording: the four sentences take a quarter each and the
// second section starts at the half, where the third sentence starts too. A duration of 0, as the
// PDF lecture has, puts every time at 0.
FakeResult resultOf(const Outline &outline, int durationSeconds)
{
    const double half = durationSeconds / 2.0;
    const QStringList sentences { outline.firstSentence, outline.secondSentence, outline.thirdSentence,
        outline.fourthSentence };
    QJsonArray segments;
    for (int i = 0; i < sentences.size(); ++i) {
        // For 2940 seconds the segments start at 0, 735, 1470 and 2205, each 735 long; dividing by
        // 4.0 keeps the fractions of durations that are not multiples of four.
        const double start = durationSeconds * i / 4.0;
        segments.append(QJsonObject { { "id", i }, { "start", start }, { "end", start + durationSeconds / 4.0 },
            { "text", sentences[i] }, { "words", QJsonValue::Null } });
    }
    // The first section has one subsection and the second has an empty list, so both shapes occur
    // in every result.
    const QJsonArray sections {
        QJsonObject { { "title", outline.firstSection }, { "start", 0 },
            { "subsections",
                QJsonArray { QJsonObject { { "id", 1 }, { "start", 0 }, { "title", outline.firstSection } } } } },
        QJsonObject { { "title", outline.secondSection }, { "start", half }, { "subsections", QJsonArray {} } },
    };
    // Each box quotes the opening sentence of its section and shares the section's start time.
    const QJsonArray boxes {
        QJsonObject { { "start", 0 }, { "box_md", "**1. " + outline.firstSection + "** " + outline.firstSentence } },
        QJsonObject {
            { "start", half }, { "box_md", "**2. " + outline.secondSection + "** " + outline.thirdSentence } },
    };
    FakeResult result;
    result.transcriptsJson = compact(QJsonObject { { "segments", segments } });
    result.sectionsJson = compact(QJsonObject { { "sections", sections } });
    // All six texts go into one arg() call, which replaces the markers in a single pass; chained
    // calls would also replace a marker that occurs inside an inserted text.
    result.notes.detailedMd = QStringLiteral("## %1\n\n%2 %3\n\n## %4\n\n%5 %6\n")
                                  .arg(outline.firstSection, outline.firstSentence, outline.secondSentence,
                                      outline.secondSection, outline.thirdSentence, outline.fourthSentence)
                                  .toStdString();
    result.notes.summaryMd = outline.summary.toStdString();
    result.notes.boxesJson = compact(boxes);
    result.suggestedQuestionsJson = compact(QJsonArray { outline.question });
    return result;
}

/// A lecture of the demo account as the fake's task list holds it before it is processed.
FakeTask demoTask(const char *id, const char *title, const char *status, std::string createdAt,
    std::optional<std::string> folder, int seconds)
{
    FakeTask task;
    task.id = id;
    task.title = title;
    task.filename = std::string(title) + ".m4a";
    task.status = status;
    task.folderId = std::move(folder);
    // Both times start equal; `completed` later moves updatedAt to the completion time and leaves
    // createdAt alone.
    task.createdAt = task.updatedAt = std::move(createdAt);
    task.durationSeconds = seconds;
    return task;
}

// Converts to UTC first, so times taken from the local calendar end in Z like those made by
// hoursAgo.
std::string isoOf(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// A whole hour on a local calendar day, which keeps a row on its intended date whatever the time
// of `now`.
QDateTime localAt(QDate day, int hour)
{
    return QDateTime(day, QTime(hour, 0), Qt::LocalTime);
}

// One lecture in each date section of the list (counted on the local calendar of `now`, weeks from Monday) and in
// each state a card can show that the older rows above leave out. A section that cannot hold a lecture on this
// day (this week on a Monday or Tuesday, an earlier month of this year in early January) gets its row in the
// section before it, so the rows are the same on every day.
template<typename Complete>
void seedDatedRows(FakeLibraryRoutes &library, const std::string &userId, const QDateTime &now, Complete completed)
{
    // The day is taken after the conversion to local time, since the UTC date can differ from the
    // local one around midnight.
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so on a Wednesday this is 1 - 3 - 7 = -9
    // days, the Monday of the week before.
    const QDate lastMonday = today.addDays(1 - today.dayOfWeek() - 7);
    // Well inside today even just after midnight.
    const QDateTime earlierToday = local.addSecs(-std::min<qint64>(600, local.time().msecsSinceStartOfDay() / 2000));
    const QDateTime yesterday = localAt(today.addDays(-1), 14);
    // This week from Wednesday on; on a Monday or Tuesday it falls into last week.
    const QDateTime thisWeek = localAt(today.addDays(-2), 10);
    // The Friday of last week, whichever day today is.
    const QDateTime lastWeek = localAt(lastMonday.addDays(4), 11);
    // Lies 17 to 23 days before today, always on a Friday, and so before last week began.
    const QDateTime earlierMonth = localAt(lastMonday.addDays(-10), 9);
    // A fixed date in the previous year; even on the first of January it is six weeks back.
    const QDateTime lastYear = localAt(QDate(today.year() - 1, 11, 20), 15);

    // Takes a point in time where the lambda of the same name in seedDemoLibrary takes a number of
    // hours.
    const auto lecture = [](const char *id, const char *title, const char *status, const QDateTime &at,
                             std::optional<std::string> folder, int seconds) {
        return demoTask(id, title, status, isoOf(at), std::move(folder), seconds);
    };

    FakeTask delayed = lecture(
        "5f0e7a0c-3d51-4b7e-9a36-1c2b8f4d6e91", "데이터베이스 설계 4주차", "queued", earlierToday, majorFolderId, 2880);
    // A queued lecture with this time set stands for one whose delay has been announced, unlike
    // the plain queued rows of seedDemoLibrary.
    delayed.delayNotifiedAt = isoOf(earlierToday.addSecs(60));
    library.addTask(userId, delayed);

    FakeTask opened = completed(lecture("7c3d9b42-86e1-4f0a-b5d7-2e9a41c6f803", "생물학 실험 보고서 쓰는 법",
                                    "completed", yesterday, majorFolderId, 1980),
        0.2,
        { "보고서의 틀", "보고서는 목적, 방법, 결과, 고찰 순서로 씁니다.",
            "방법에는 다시 따라 할 수 있을 만큼 적습니다.", "결과와 고찰",
            "결과에는 관찰한 것만, 고찰에는 그 까닭을 씁니다.", "오차의 원인도 고찰에서 다룹니다.",
            "- 결과와 해석을 나누어 쓴다.\n- 방법은 재현할 수 있게 적는다.", "고찰에는 무엇을 써야 하나요?" },
        "보고서의 틀과 결과, 고찰을 나누어 쓰는 법");
    // Created at 14:00 and finished 0.2 hours later at 14:12, the lecture is opened at 17:00, so
    // the times stay in order. The other completed rows leave openedAt unset.
    opened.openedAt = isoOf(yesterday.addSecs(3 * 3600));
    library.addTask(userId, opened);

    FakeTask retryable = lecture(
        "a8e2f6d1-0b4c-4e93-8f57-6d1c3b9a2e40", "영어 회화 발표 연습", "failed", thisWeek, generalFolderId, 900);
    retryable.failureMessage = "정리하는 중에 문제가 생겼어요. 다시 정리해 보세요";
    // The action is what sets this failure apart from the other failed row, which carries a
    // message and no action.
    retryable.failureAction = "retry";
    library.addTask(userId, retryable);

    // The 0.3 passed to `completed` is hours of processing, so this row finishes eighteen minutes
    // after it was created.
    library.addTask(userId,
        completed(lecture("c4b1e8f3-5a7d-4c26-9e08-3f6a2d1b7c59", "일반화학 산과 염기", "completed", lastWeek,
                      majorFolderId, 3060),
            0.3,
            { "산과 염기의 정의", "수소 이온을 내놓는 물질을 산이라고 합니다.", "수소 이온을 받는 물질은 염기입니다.",
                "pH", "pH는 수소 이온 농도의 로그에 음수를 붙인 값입니다.", "pH 7보다 작으면 산성입니다.",
                "- 산은 수소 이온을 주고 염기는 받는다.\n- pH가 낮을수록 산성이 강하다.",
                "완충 용액은 어떻게 pH를 지키나요?" },
            "산과 염기의 정의와 pH"));

    library.addTask(userId,
        completed(lecture("e9d7a3b5-2c18-4f64-a0e1-8b5c7d3f1a26", "미적분학 극한의 정의", "completed", earlierMonth,
                      majorFolderId, 3480),
            0.3,
            { "극한의 뜻", "x가 a에 다가갈 때 함숫값이 다가가는 값을 극한이라고 합니다.",
                "좌극한과 우극한이 같아야 극한이 있습니다.", "연속", "극한값과 함숫값이 같으면 그 점에서 연속입니다.",
                "연속함수는 그래프가 끊어지지 않습니다.",
                "- 좌극한과 우극한이 같아야 극한이 있다.\n- 극한값과 함숫값이 같으면 연속이다.",
                "극한은 있지만 연속이 아닌 예는 무엇인가요?" },
            "극한의 뜻과 연속의 조건"));

    // The oldest of the dated rows, and the only one of them in no folder.
    library.addTask(userId,
        completed(lecture("1b6f4c8e-9d2a-4e75-b3c0-7a5e2f9d8b14", "신입생 세미나 오리엔테이션", "completed", lastYear,
                      std::nullopt, 1620),
            0.2,
            { "수강 신청", "수강 신청은 학년별로 정해진 날에 합니다.", "필수 과목을 먼저 담아 두면 좋습니다.",
                "학교생활", "도서관과 학습 지원 센터를 함께 쓰면 좋습니다.", "궁금한 것은 지도 교수에게 물어봅니다.",
                "- 필수 과목부터 신청한다.\n- 학습 지원 센터를 활용한다.", "학점 인정은 어떻게 받나요?" },
            "수강 신청과 학교생활 안내"));
}

} // namespace

// Adds to whatever the library holds and clears nothing, so it is meant to run once for a user.
void seedDemoLibrary(FakeLibraryRoutes &library, const std::string &userId, std::chrono::system_clock::time_point now)
{
    // Everything below is derived from this one number, so a test that passes a fixed `now` gets
    // the same dates in every run within one time zone.
    const qint64 nowMillis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Accepts fractions of an hour: 0.05 is 180000 milliseconds, so three minutes before `now`.
    // The text is UTC with milliseconds, the format `completed` parses back.
    const auto hoursAgo = [nowMillis](double hours) {
        return QDateTime::fromMSecsSinceEpoch(nowMillis - qint64(hours * 3600 * 1000), Qt::UTC)
            .toString(Qt::ISODateWithMs)
            .toStdString();
    };

    // The number after the flag rises from 0 in the order the folders are added, and the default
    // folder is the one with the flag set.
    library.addFolder(userId, { demoDefaultFolderId, "강의함", true, 0, hoursAgo(24 * 40) });
    library.addFolder(userId, { majorFolderId, "전공 수업", false, 1, hoursAgo(24 * 30) });
    library.addFolder(userId, { generalFolderId, "교양 수업", false, 2, hoursAgo(24 * 30) });

    // Captures by reference, which holds because it is called only while this function runs.
    const auto lecture
        = [&](const char *id, const char *title, const char *status, double hours, std::optional<std::string> folder,
              int seconds) { return demoTask(id, title, status, hoursAgo(hours), std::move(folder), seconds); };
    // Works on its own copy of the task and returns it finished, so a caller can still change
    // fields before adding it. The task needs its creation time and duration set beforehand, since
    // the completion time and the result are computed from them.
    const auto completed = [&](FakeTask task, double hoursLater, const Outline &outline, const char *gist) {
        task.progress = 1;
        // Counts forward from the creation time: a lecture created 48 hours ago with 0.2 hours of
        // processing finished 47.8 hours ago.
        task.completedAt = task.updatedAt
            = QDateTime::fromString(QString::fromStdString(task.createdAt), Qt::ISODateWithMs)
                  .addMSecs(qint64(hoursLater * 3600 * 1000))
                  .toString(Qt::ISODateWithMs)
                  .toStdString();
        task.listGist = gist;
        task.result = resultOf(outline, task.durationSeconds);
        // Every completed lecture gets the recording here, so those made from something else must
        // reset it afterwards.
        task.audioPath = demoAudioPath;
        return task;
    };

    library.addTask(userId,
        completed(lecture("f87dbbb8-7159-4159-b72c-366bb5ba3578", "세포 호흡과 에너지 대사", "completed", 24 * 2,
                      majorFolderId, 2940),
            0.2,
            { "해당과정", "포도당 한 분자는 세포질에서 피루브산 두 분자로 나뉩니다.",
                "이 과정에서 ATP 두 분자와 NADH 두 분자가 생깁니다.", "전자 전달계",
                "미토콘드리아 내막에서 전자가 전달되며 수소 이온 농도 차가 만들어집니다.",
                "이 농도 차로 ATP 합성 효소가 대부분의 ATP를 만듭니다.",
                "- 해당과정은 세포질, 전자 전달계는 미토콘드리아 내막에서 일어난다.\n- ATP 대부분은 산화적 인산화로 "
                "만들어진다.",
                "해당과정에서 생긴 NADH는 어디로 가나요?" },
            "해당과정부터 전자 전달계까지, 세포가 에너지를 얻는 길"));
    library.addTask(userId,
        completed(lecture("0809c244-4d38-4d8e-85bf-c58b9c0ebd95", "미시경제학 원론 3주차: 수요와 공급", "completed",
                      24 * 5, generalFolderId, 3300),
            0.3,
            { "수요 법칙", "가격이 오르면 다른 조건이 같을 때 수요량은 줄어듭니다.",
                "수요 곡선이 오른쪽 아래로 기우는 까닭입니다.", "시장 균형",
                "수요 곡선과 공급 곡선이 만나는 점에서 균형 가격이 정해집니다.",
                "가격이 균형보다 높으면 초과 공급이 생겨 가격이 내려갑니다.",
                "- 수요량은 가격과 반대로 움직인다.\n- 균형 가격에서 초과 수요와 초과 공급이 모두 사라진다.",
                "수요의 변화와 수요량의 변화는 어떻게 다른가요?" },
            "수요 법칙과 시장 균형을 그래프로 정리"));
    library.addTask(userId,
        completed(lecture("22a957c2-8d98-42f1-9eea-7d9aa5dd7989", "선형대수 고유값과 고유벡터", "completed", 24 * 8,
                      majorFolderId, 4020),
            0.4,
            { "고유값의 뜻", "행렬을 곱해도 방향이 바뀌지 않는 벡터를 고유벡터라고 합니다.",
                "그때 늘어나는 비율이 고유값입니다.", "특성 방정식",
                "행렬에서 람다 곱하기 단위행렬을 뺀 것의 행렬식이 0이 되는 람다를 찾습니다.",
                "찾은 고유값마다 영공간을 구하면 고유벡터가 나옵니다.",
                "- 고유벡터는 변환 뒤에도 방향이 같다.\n- 고유값은 특성 방정식의 근이다.",
                "대각화가 되지 않는 행렬은 어떤 경우인가요?" },
            "고유값의 뜻과 특성 방정식 풀이"));
    library.addTask(userId,
        completed(lecture("874cf7ea-fb84-4d0f-9320-6e16b420767e", "한국 현대사 특강: 산업화 시기", "completed", 24 * 12,
                      generalFolderId, 2580),
            0.2,
            { "경제 개발 계획", "1960년대부터 경제 개발 5개년 계획이 차례로 추진되었습니다.",
                "수출 중심 공업화가 핵심 전략이었습니다.", "도시화와 사회 변화",
                "일자리를 찾아 많은 사람이 도시로 옮겨 갔습니다.", "그 결과 가족 형태와 생활 방식이 크게 바뀌었습니다.",
                "- 수출 중심 공업화로 빠르게 성장했다.\n- 도시화가 사회 구조를 바꾸었다.",
                "산업화가 농촌에 준 영향은 무엇인가요?" },
            "경제 개발 계획과 도시화가 바꾼 사회"));

    // A PDF has no recording, so its duration is 0 and all times in its result are 0 as well.
    FakeTask pdf = completed(lecture(demoBookId, "유기화학 5장 강의 자료", "completed", 24 * 3, majorFolderId, 0), 0.1,
        { "작용기", "작용기는 분자의 화학적 성질을 정하는 원자들의 묶음입니다.", "하이드록시기는 알코올의 특징입니다.",
            "명명법", "가장 긴 탄소 사슬을 주 사슬로 고릅니다.", "작용기에 가장 작은 번호가 가도록 번호를 붙입니다.",
            "- 작용기가 성질을 정한다.\n- 이름은 주 사슬과 번호 규칙으로 짓는다.",
            "카보닐기가 있는 작용기는 무엇인가요?" },
        "작용기와 명명법 요약");
    // Replaces the ".m4a" name that demoTask derived from the title.
    pdf.filename = "유기화학_5장.pdf";
    pdf.sourceType = "pdf";
    // Undoes the recording set by `completed`; without this the PDF lecture would claim to have
    // audio.
    pdf.audioPath.reset();
    pdf.pageCount = 12;
    // A fixed time, not counted from `now`, so it is the same in every run.
    pdf.chaptersUpdatedAt = "2026-03-01T09:00:00.000Z";
    library.addTask(userId, pdf);

    library.addTask(userId,
        completed(lecture("31ce0bd4-fa48-4cd2-a7dc-c21d088cf08b", "물리학 실험 안내: 진자 운동", "completed", 24 * 1,
                      std::nullopt, 1500),
            0.1,
            { "실험 준비", "실의 길이를 네 가지로 바꾸어 가며 주기를 잽니다.",
                "열 번 흔들린 시간을 재어 평균을 냅니다.", "결과 정리", "주기의 제곱은 실의 길이에 비례합니다.",
                "그래프의 기울기로 중력 가속도를 구합니다.",
                "- 주기의 제곱은 길이에 비례한다.\n- 기울기에서 중력 가속도를 얻는다.",
                "진폭이 커지면 주기는 어떻게 되나요?" },
            "진자 주기로 중력 가속도 구하기"));

    // A video lecture: its player shows the stand-in of the video service's player the fake backend serves.
    FakeTask video = completed(lecture("5d0f3c1e-7a42-4b8e-9c61-0e2f8a9b7d34", "영상 강의: 광합성의 두 단계",
                                   "completed", 24 * 2, std::nullopt, 1260),
        0.1,
        { "명반응", "빛 에너지로 물을 분해해 산소가 나옵니다.", "이때 ATP와 NADPH가 만들어집니다.", "캘빈 회로",
            "ATP와 NADPH로 이산화 탄소를 고정합니다.", "그 결과 포도당이 만들어집니다.",
            "- 명반응은 빛에너지를 화학 에너지로 바꾼다.\n- 캘빈 회로는 탄소를 고정한다.",
            "명반응에서 나오는 산소는 어디에서 왔나요?" },
        "광합성의 명반응과 캘빈 회로");
    // The source type, the address and the missing recording together make this a video lecture;
    // the rest of it is built like a recorded one.
    video.sourceType = "youtube";
    video.sourceUrl = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    video.audioPath.reset();
    library.addTask(userId, video);

    FakeTask processing = lecture("2038cbc7-ccb1-48a5-aab4-8dd935d06e3f", "자료구조 6강: 힙과 우선순위 큐",
        "processing", 0.5, majorFolderId, 3120);
    // Progress is a fraction where `completed` sets 1, so this lecture is a little under half done
    // and the next one has barely begun.
    processing.progress = 0.45;
    library.addTask(userId, processing);
    FakeTask starting = lecture("81a9c265-a36f-49a1-af3f-d560da0589fc", "통계학 개론 중간고사 범위 정리", "processing",
        0.2, generalFolderId, 2700);
    starting.progress = 0.1;
    library.addTask(userId, starting);

    // The two queued rows go in as demoTask made them, with no progress, result or audio.
    library.addTask(
        userId, lecture("25c317b3-2ffc-4ae1-98be-f8c3fbb3648e", "심리학개론 2주차", "queued", 0.1, std::nullopt, 2400));
    library.addTask(userId,
        lecture(
            "9aa2652f-8a3b-4bbd-96d2-921a22dcc453", "교양 글쓰기 첨삭 시간", "queued", 0.05, generalFolderId, 1800));

    FakeTask failed
        = lecture("c1850da1-df30-4d03-90b4-eee32622ccaf", "잡음이 많은 녹음", "failed", 24 * 4, std::nullopt, 600);
    // No action is set beside the message, so this is the failure that offers no retry.
    failed.failureMessage = "음성을 알아듣기 어려워 정리하지 못했어요";
    library.addTask(userId, failed);

    FakeTask trashed = completed(lecture("6b4af593-1208-4926-b09f-935f9d01894e", "지난 학기 철학 입문", "completed",
                                     24 * 120, generalFolderId, 3000),
        0.3,
        { "소크라테스의 물음", "소크라테스는 대화로 상대의 생각을 되묻는 방법을 썼습니다.",
            "스스로 모른다는 것을 아는 데서 앎이 시작된다고 보았습니다.", "플라톤의 이데아",
            "플라톤은 변하지 않는 참된 세계를 이데아라고 불렀습니다.", "감각 세계는 그 그림자라고 설명했습니다.",
            "- 되묻기로 생각을 다듬는다.\n- 이데아는 변하지 않는 참모습이다.", "동굴의 비유는 무엇을 말하나요?" },
        "소크라테스와 플라톤의 물음");
    // Created 120 days ago and deleted 6 days ago. The status stays "completed", so code that
    // lists usable lectures has to look at deletedAt as well; updatedAt moves to the deletion so
    // that it is the latest time of the row.
    trashed.deletedAt = trashed.updatedAt = hoursAgo(24 * 6);
    library.addTask(userId, trashed);

    // Passing the lambda on gives the dated rows the same completion times, results and audio path
    // as those above. The moment is rebuilt from the same milliseconds, so both groups count from
    // one `now`.
    seedDatedRows(library, userId, QDateTime::fromMSecsSinceEpoch(nowMillis), completed);
}

} // namespace tavoni::fakebackend
