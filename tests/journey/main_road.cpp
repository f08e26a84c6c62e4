/*
 * Takes one student account from the first start through recording, upload, processing, study,
 * export, a kill and a restart to signing in again, comparing the screen with what the fake
 * backend holds. The steps run in the order of `steps` and each begins on the screen the one
 * before left, so they cannot be reordered or run alone. Titles, times, the folder count and the
 * first lecture pass between them in fields. Lectures of the journey are told from the account's
 * own by the ids noted in the constructor. Durations are cross-checked between the test's clock,
 * the app's claim and the server's measurement.
 */
#include "tests/journey/main_road.h"

#include "tests/journey/screen_reading.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfDocument>
#include <QPdfSelection>

#include <algorithm>
#include <cmath>

namespace tavoni::journey {

namespace {

using fakebackend::FakeTask;
using fakebackend::FakeUploadAttempt;

// The demo account must already have a folder of exactly this name: the sidebar count, the chip in
// the save dialog and the server's folder are all looked up by it.
const QString kFolder = QStringLiteral("교양 수업");

// Unreadable JSON gives an empty object, so callers see absent fields and their defaults, not an
// error.
QJsonObject objectOf(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

/// The section titles of a completed lecture, in order.
QStringList sectionTitles(const FakeTask &task)
{
    QStringList titles;
    // A lecture without a result gives an empty list, which callers must check before looping over
    // it, or the loop would assert nothing.
    if (!task.result)
        return titles;
    for (const QJsonValue &section : objectOf(task.result->sectionsJson).value("sections").toArray())
        titles.append(section.toObject().value("title").toString());
    return titles;
}

/// The questions of the self-check items of a completed lecture's glance ("**Q.** … → **A.** …").
QStringList selfCheckQuestions(const FakeTask &task)
{
    QStringList questions;
    if (!task.result)
        return questions;
    // The lazy group stops at the first arrow: `**Q.** What is it? → **A.** …` yields `What is
    // it?`.
    static const QRegularExpression item(QStringLiteral("\\*\\*Q\\.\\*\\*\\s*(.+?)\\s*→"));
    QRegularExpressionMatchIterator found = item.globalMatch(QString::fromStdString(task.result->notes.summaryMd));
    while (found.hasNext())
        questions.append(found.next().captured(1));
    return questions;
}

} // namespace

MainRoad::MainRoad(Journey &journey, JourneyServer &server, testing::PulseDaemon &sound, QString outputFolder)
    : m_journey(journey)
    , m_server(server)
    , m_sound(sound)
    , m_output(std::move(outputFolder))
    , m_user(server.demoUserId())
{
    m_clock.start();
    // Taken before the journey makes any lecture; whatever appears later under another id counts
    // as the journey's own.
    for (const FakeTask &task : m_server.fake().library.tasks(m_user))
        m_demoTaskIds.push_back(task.id);
}

std::vector<Step> MainRoad::steps()
{
    // The returned steps hold `this`, so they must not outlive the `MainRoad` they came from.
    const auto step = [this](const char *name, int limitSeconds, void (MainRoad::*run)()) {
        return Step { QString::fromUtf8(name), limitSeconds, [this, run] { (this->*run)(); } };
    };
    return {
        step("first start", 60, &MainRoad::firstStart),
        step("e-mail sign-in", 60, &MainRoad::emailSignIn),
        step("record with a pause and a return to the window", 120, &MainRoad::record),
        step("save to a folder", 40, &MainRoad::saveToFolder),
        step("upload", 60, &MainRoad::upload),
        step("processing", 90, &MainRoad::processing),
        step("open and play", 60, &MainRoad::openAndPlay),
        step("chat", 60, &MainRoad::chat),
        step("quiz", 60, &MainRoad::quiz),
        step("export", 60, &MainRoad::exportNotes),
        step("second recording, killed", 100, &MainRoad::recordAndKill),
        step("restart", 60, &MainRoad::restart),
        step("organize the salvaged recording", 90, &MainRoad::organize),
        step("sign out and in", 90, &MainRoad::signOutAndIn),
    };
}

// Asks the server's library again on each call and returns copies, so a task kept by a caller does
// not follow later changes.
std::vector<FakeTask> MainRoad::journeyTasks() const
{
    std::vector<FakeTask> made;
    for (const FakeTask &task : m_server.fake().library.tasks(m_user)) {
        if (std::find(m_demoTaskIds.begin(), m_demoTaskIds.end(), task.id) == m_demoTaskIds.end())
            made.push_back(task);
    }
    return made;
}

// Waits for at least `count` but then demands exactly `count`, so a lecture uploaded twice fails
// with its own message. `count` must be at least 1, since the last entry is returned as the
// newest.
FakeTask MainRoad::waitForTask(std::size_t count, double seconds)
{
    m_journey.waitUntil([&] { return journeyTasks().size() >= count; }, seconds,
        QStringLiteral("the server to hold %1 lecture(s) of the journey").arg(count));
    const std::vector<FakeTask> made = journeyTasks();
    m_journey.check(made.size() == count,
        QStringLiteral("exactly %1 lecture(s) of the journey on the server, not %2").arg(count).arg(made.size()));
    return made.back();
}

// Returns the value actually read, which can be past the one asked for because the clock moves
// between looks: waiting for 42 may return 43.
int MainRoad::waitForClock(int seconds, double limitSeconds)
{
    // Stays -1 when no clock was ever seen, which the failure message then shows. If the clock
    // vanishes later, the last reading is kept.
    int read = -1;
    try {
        m_journey.waitUntil(
            [&] {
                // The clock is the first text of the screen that reads as one.
                for (const QString &text : m_journey.texts()) {
                    if (const std::optional<int> shown = clockSeconds(text)) {
                        read = *shown;
                        break;
                    }
                }
                return read >= seconds;
            },
            limitSeconds, QString());
    } catch (const StepFailure &failure) {
        // The empty expectation passed above marks this wait's own timeout. A failure with text
        // came from inside the wait, such as the program ending, and is passed on as it is.
        throw StepFailure { failure.expectation.isEmpty()
                ? QStringLiteral("the recording's clock to reach %1 s; it read %2 s").arg(seconds).arg(read)
                : failure.expectation };
    }
    return read;
}

void MainRoad::firstStart()
{
    m_journey.launch();
    // Longer than the usual 10 s because it also covers the program's start.
    m_journey.expect(QStringLiteral("건너뛰기"), 40);
    m_journey.tap(QStringLiteral("건너뛰기"));
    // The intro lies over the login screen until it is gone.
    m_journey.absent(QStringLiteral("건너뛰기"));
    m_journey.expect(QStringLiteral("또는 이메일로 로그인"));
}

// Shared by the first sign-in and the one after signing out; the login screen must be showing. The
// fields are found by their placeholder texts, so they have to be empty when tapped.
void MainRoad::signInByEmail()
{
    m_journey.tap(QStringLiteral("또는 이메일로 로그인"));
    m_journey.tap(QStringLiteral("name@example.com"));
    m_journey.type(m_server.demoEmail());
    m_journey.tap(QStringLiteral("비밀번호를 입력하세요"));
    m_journey.type(m_server.demoPassword());
    m_journey.tap(QStringLiteral("로그인"));
}

void MainRoad::emailSignIn()
{
    signInByEmail();
    m_journey.expect(QStringLiteral("서비스 점검 안내"), 20);
    m_journey.tap(QStringLiteral("확인"));
    // The tap only shows that the button worked; this confirms that the app told the server.
    m_journey.waitUntil(
        [&] {
            const std::vector<long long> seen = m_server.fake().account.seenNotices(m_user);
            return std::find(seen.begin(), seen.end(), 1) != seen.end();
        },
        10, QStringLiteral("the server to hold the notice as seen"));
    // A new account's first visit shows the guided tour on the sample lecture.
    m_journey.expect(QStringLiteral("1 / 5"), 20);
    m_journey.tap(QStringLiteral("건너뛰기"));
    m_journey.expect(QStringLiteral("전체 강의"), 20);
    const std::optional<int> count = sidebarCount(m_journey.texts(), kFolder);
    // Must come before the dereference below. The count is the baseline for the check after
    // saving, so it is read before anything is recorded.
    m_journey.check(count.has_value(), QStringLiteral("the sidebar to count the lectures of \"%1\"").arg(kFolder));
    m_folderCountBefore = *count;
}

void MainRoad::record()
{
    // The lecturer speaks into the default microphone for the whole recording.
    m_sound.play(m_sound.tone(440, 0.5, 150), QStringLiteral("micsrc"), QStringLiteral("lecturer"), 500);
    m_journey.tap(QStringLiteral("추가"));
    m_journey.tap(QStringLiteral("녹음"));
    m_journey.tap(QStringLiteral("녹음 시작"));
    // Start of the span that `upload` compares with the sent duration. The consent sheet is
    // answered after this point, so that time is inside the span too.
    m_recordingStartedAt = now();
    m_journey.expect(QStringLiteral("AI 기능 이용 동의"));
    m_journey.tap(QStringLiteral("동의하고 시작하기"));
    m_journey.expect(QStringLiteral("녹음 일시정지"), 15);
    m_journey.waitUntil(
        [&] {
            for (const fakebackend::FakeConsentRecord &record : m_server.fake().account.consentRecords(m_user)) {
                if (record.type == "ai_processing")
                    return true;
            }
            return false;
        },
        10, QStringLiteral("the server to hold the AI processing consent"));
    // Makes sure that the recording is under way before the window is left, so that the return
    // happens during a recording.
    waitForClock(3, 15);

    // Away from the window for a moment and back: the return wakes the uploader while the recording runs.
    m_journey.appState(QStringLiteral("background"));
    m_journey.idle(2);
    m_journey.appState(QStringLiteral("foreground"));
    m_journey.expect(QStringLiteral("녹음 일시정지"));

    waitForClock(20, 30);
    m_journey.tap(QStringLiteral("녹음 일시정지"));
    const double pausedAt = now();
    m_journey.expect(QStringLiteral("잠시 멈췄어요"));
    // Longer than the 2 s that `upload` tolerates, so a pause wrongly counted as recorded time
    // would show up there.
    m_journey.idle(5);
    m_journey.tap(QStringLiteral("녹음 재개"));
    // Measured from tap to tap, not taken as the 5 s of idling, because the commands in between
    // take time as well.
    m_pausedFor = now() - pausedAt;
    m_journey.expect(QStringLiteral("녹음 일시정지"));
    // Past the uploader's next tick after the return to the window (30 s and up to half as much again).
    waitForClock(52, 45);
}

void MainRoad::saveToFolder()
{
    m_journey.tap(QStringLiteral("녹음 완료"));
    m_journey.expect(QStringLiteral("녹음을 완료할까요?"));
    // Later steps find the card by this title, so it is read from the dialog instead of being
    // built from the test's own clock.
    m_firstTitle = firstMatching(m_journey.texts(), recordingTitlePattern());
    m_journey.check(!m_firstTitle.isEmpty(), QStringLiteral("the save dialog to propose a title of the start time"));
    m_journey.tap(kFolder);
    m_journey.tap(QStringLiteral("저장"));
    // End of the recorded span, read right after the tap and before the waits for the screen
    // below.
    m_savedAt = now();
    // The recording ends and the dashboard shows the new card.
    m_journey.absent(QStringLiteral("녹음을 완료할까요?"), 15);
    m_journey.expect(QStringLiteral("전체 강의"), 15);
    m_journey.expect(m_firstTitle);
    const std::optional<int> count = sidebarCount(m_journey.texts(), kFolder);
    // The count is read once, without waiting, because the card must be counted immediately. A
    // missing count also fails the comparison and is reported as -1.
    m_journey.check(count == m_folderCountBefore + 1,
        QStringLiteral("the sidebar to count the new card under \"%1\" at once: %2 before, %3 now")
            .arg(kFolder)
            .arg(m_folderCountBefore)
            .arg(count.value_or(-1)));
}

void MainRoad::upload()
{
    const FakeTask task = waitForTask(1, 50);
    m_firstTask = task;
    const std::vector<FakeUploadAttempt> attempts = m_server.fake().uploads.attempts(m_user);
    // The size is tested first, so `front` is not reached on an empty list.
    m_journey.check(attempts.size() == 1 && attempts.front().taskId == task.id,
        QStringLiteral("exactly one upload attempt, the one that became the lecture; the server holds %1")
            .arg(attempts.size()));
    std::string folderId;
    for (const fakebackend::FakeFolder &folder : m_server.fake().library.folders(m_user)) {
        if (QString::fromStdString(folder.name) == kFolder)
            folderId = folder.id;
    }
    m_journey.check(task.folderId == folderId, QStringLiteral("the lecture in \"%1\"").arg(kFolder));
    // A missing field becomes -1, which cannot come within 1 s of a measured length.
    const double sent = objectOf(attempts.front().intakeJson).value("file_duration_seconds").toDouble(-1);
    // The measurement can arrive after the lecture exists, so the attempts are fetched anew on
    // each look; the copy above would not change.
    m_journey.waitUntil([&] { return bool(m_server.fake().uploads.attempts(m_user).front().measuredSeconds); }, 20,
        QStringLiteral("the server to measure the uploaded recording"));
    const double measured = *m_server.fake().uploads.attempts(m_user).front().measuredSeconds;
    m_journey.check(std::abs(sent - measured) <= 1.0,
        QStringLiteral("\"file_duration_seconds\" within 1 s of the file's measured length (%1 s); sent %2 s")
            .arg(measured, 0, 'f', 2)
            .arg(sent, 0, 'f', 2));
    // Saved at 70.0 s, started at 5.0 s and paused for 5.5 s gives 59.5 s, so a sent value from
    // 57.5 to 61.5 passes. The check above compares with the file, this one with the time that
    // really passed.
    const double recorded = m_savedAt - m_recordingStartedAt - m_pausedFor;
    m_journey.check(std::abs(sent - recorded) <= 2.0,
        QStringLiteral("\"file_duration_seconds\" within 2 s of the time from \"녹음 시작\" to \"저장\" less the pause "
                       "(%1 s); sent %2 s")
            .arg(recorded, 0, 'f', 1)
            .arg(sent, 0, 'f', 1));
}

void MainRoad::processing()
{
    QStringList badges;
    const QRegularExpression working(QStringLiteral("정리중 \\d+%"));
    m_journey.waitUntil(
        [&] {
            const std::optional<QString> badge = badgeOf(m_journey.texts(), m_firstTitle);
            // Keeps changes only: looks at 대기중, 대기중, 정리중 20%, 정리중 20% leave two entries.
            if (badge && (badges.isEmpty() || badges.last() != *badge))
                badges.append(*badge);
            const std::optional<FakeTask> task = m_server.fake().library.task(m_user, m_firstTask->id);
            const bool done = task && task->status == "completed";
            // Both sides must be finished. A card that is not found gives no badge and keeps the
            // wait going, so an empty list cannot pass as completed.
            return done && badge && !badge->startsWith(u"대기") && !badge->startsWith(u"정리중");
        },
        80, QStringLiteral("the card to end completed after the server completed the lecture"));
    // Each stage must have been seen at some look; their order is not checked.
    m_journey.check(badges.contains(QStringLiteral("대기중")) && !badges.filter(working).isEmpty(),
        QStringLiteral("the card to go through 대기중 and 정리중 NN%; it showed: %1").arg(badges.join(u" → ")));
    // The copy from `upload` dates from before processing. The steps that follow read the
    // sections, the glance and the length from this fresh one.
    m_firstTask = m_server.fake().library.task(m_user, m_firstTask->id);
}

void MainRoad::openAndPlay()
{
    const QStringList sections = sectionTitles(*m_firstTask);
    // Without sections the loop below would have nothing to expect and the notes would pass
    // unseen.
    m_journey.check(!sections.isEmpty(), QStringLiteral("the completed lecture to have sections on the server"));
    m_journey.tap(m_firstTitle);
    m_journey.tap(QStringLiteral("상세노트"));
    for (const QString &section : sections)
        m_journey.expect(section);

    m_journey.tap(QStringLiteral("스크립트"));
    m_journey.idle(1);
    // Takes the latest of the clock-like texts on the screen as the start of the last line. It
    // stays unset when there are none, which fails the check instead of counting as 0.
    std::optional<int> lastLine;
    for (const QString &text : m_journey.texts()) {
        if (const std::optional<int> seconds = clockSeconds(text))
            lastLine = std::max(lastLine.value_or(0), *seconds);
    }
    m_journey.check(lastLine && *lastLine <= m_firstTask->durationSeconds,
        QStringLiteral("the script's last line within the recording's %1 s; it starts at %2 s")
            .arg(m_firstTask->durationSeconds)
            .arg(lastLine.value_or(-1)));

    m_journey.tap(QStringLiteral("한눈에"));
    const QStringList questions = selfCheckQuestions(*m_firstTask);
    m_journey.check(questions.size() == 3,
        QStringLiteral("the server's glance to hold 3 self-check items; it holds %1").arg(questions.size()));
    m_journey.expect(QStringLiteral("스스로 점검"));
    for (const QString &question : questions)
        m_journey.expect(question);

    m_journey.tap(QStringLiteral("재생"));
    // Pads both parts to two digits: 75 gives `01:15`.
    const auto clockText = [](int seconds) {
        return QStringLiteral("%1:%2")
            .arg(seconds / 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    };
    // The server rounds the length the app sent; the player shows the frames' length in whole seconds, cut off.
    const QStringList lengths { clockText(m_firstTask->durationSeconds), clockText(m_firstTask->durationSeconds - 1) };
    m_journey.waitUntil(
        [&] {
            const QStringList texts = m_journey.texts();
            // The total length also reads as a clock above zero, so it is left out; otherwise a
            // player standing at 00:00 would pass.
            const bool moved = std::any_of(texts.begin(), texts.end(), [&](const QString &text) {
                const std::optional<int> seconds = clockSeconds(text);
                return seconds && *seconds > 0 && !lengths.contains(text);
            });
            return moved;
        },
        2, QStringLiteral("play to move the clock off 00:00 within 2 s"));
    m_journey.waitUntil(
        [&] {
            const QStringList texts = m_journey.texts();
            return std::any_of(texts.begin(), texts.end(), [&](const QString &text) { return lengths.contains(text); });
        },
        2, QStringLiteral("the player to show the recording's length, %1").arg(lengths.join(QStringLiteral(" or "))));
    // Stops playback so that it does not run on through the following steps.
    m_journey.tap(QStringLiteral("일시정지"));
}

void MainRoad::chat()
{
    m_journey.tap(QStringLiteral("채팅"));
    m_journey.tap(QStringLiteral("강의 내용에 대해 질문하기"));
    m_journey.type(QStringLiteral("이 강의의 핵심이 뭐예요?"));
    m_journey.tap(QStringLiteral("메시지 전송"));
    // The app reads the conversation the server made for the lecture once the answer is written.
    QString answer;
    // The conversation's id is learned from the app's own requests: a path ending in
    // `/conversations/42/messages` gives 42. An id that yields no conversation for this user is
    // passed over, and the last non-empty assistant row found becomes the answer.
    m_journey.waitUntil(
        [&] {
            static const QRegularExpression messages(QStringLiteral("^/api/v1/chat/conversations/([^/]+)/messages$"));
            for (const fakebackend::RecordedRequest &request : m_server.fake().backend.requests()) {
                const QRegularExpressionMatch match = messages.match(QString::fromStdString(request.path));
                if (!match.hasMatch())
                    continue;
                const std::optional<fakebackend::FakeChatConversation> conversation
                    = m_server.fake().chats.conversation(m_user, match.captured(1).toStdString());
                for (const fakebackend::FakeChatRow &row :
                    conversation ? conversation->rows : std::vector<fakebackend::FakeChatRow>()) {
                    if (row.role == "assistant" && !row.content.empty())
                        answer = QString::fromStdString(row.content);
                }
            }
            return !answer.isEmpty();
        },
        20, QStringLiteral("the server to answer the question"));
    // The wait above proved the answer on the server; this one proves that the same text reaches
    // the screen.
    m_journey.expect(answer);
    // Sending works again once the answer is in.
    m_journey.type(QStringLiteral("고마워요"));
    // Only the sending is asserted here; no second answer is awaited.
    m_journey.tap(QStringLiteral("메시지 전송"));
}

void MainRoad::quiz()
{
    m_journey.tap(QStringLiteral("퀴즈"));
    // The tab's round "+" button, which only draws the icon.
    m_journey.tap(QString(QChar(0xE145)));
    m_journey.tap(QStringLiteral("객관식"));
    // The new set's card: its name, then its size and date.
    m_journey.expect(QStringLiteral("객관식 퀴즈 #1"), 20);
    m_journey.expect(QStringLiteral("10문제 · "));
    const QJsonArray sets = QJsonDocument::fromJson(
        QByteArray::fromStdString(m_server.fake().quizzes.setListJson(m_user, m_firstTask->id)))
                                .array();
    // Type and size must match in the same set, so a set of another type with 10 questions does
    // not count.
    const bool held = std::any_of(sets.begin(), sets.end(), [](const QJsonValue &set) {
        return set.toObject().value("session").toObject().value("quiz_type").toString() == u"multiple"
            && set.toObject().value("items").toArray().size() == 10;
    });
    m_journey.check(held,
        QStringLiteral("the server to hold a multiple-choice set of 10 questions; it holds %1")
            .arg(QString::fromUtf8(QJsonDocument(sets).toJson(QJsonDocument::Compact))));
}

void MainRoad::exportNotes()
{
    const QString pdf = m_output + QStringLiteral("/journey-notes.pdf");
    const QString markdown = m_output + QStringLiteral("/journey-notes.md");
    // A file left by an earlier run would satisfy the size check at once, before the app wrote
    // anything.
    QFile::remove(pdf);
    QFile::remove(markdown);
    // `value(0)` would give an empty title for a lecture without sections, which `openAndPlay` has
    // already ruled out.
    const QString firstSection = sectionTitles(*m_firstTask).value(0);
    const auto exportAs = [&](const QString &format, const QString &path) {
        m_journey.tap(QStringLiteral("더 보기"));
        m_journey.tap(QStringLiteral("내보내기"));
        m_journey.expect(QStringLiteral("무엇을 내보낼까요?"));
        m_journey.tap(QStringLiteral("상세노트"));
        m_journey.tap(format);
        m_journey.chooseFile(path);
        // A missing file has size 0, so this covers both waiting for the file to appear and
        // waiting for its first bytes.
        m_journey.waitUntil(
            [&] { return QFile(path).size() > 0; }, 20, QStringLiteral("the export to write %1").arg(path));
    };
    m_journey.tap(QStringLiteral("상세노트"));
    exportAs(QStringLiteral("PDF로 내보내기"), pdf);
    QFile pdfFile(pdf);
    m_journey.check(pdfFile.open(QIODevice::ReadOnly) && pdfFile.read(5) == "%PDF-",
        QStringLiteral("the PDF export to start with %PDF-"));
    QPdfDocument document;
    document.load(pdf);
    QString pdfText;
    // A document that did not load has no pages, so its text stays empty and the title check below
    // fails.
    for (int page = 0; page < document.pageCount(); ++page)
        pdfText += document.getAllText(page).text();
    m_journey.check(pdfText.contains(firstSection),
        QStringLiteral("the PDF export to hold the first section's title \"%1\"").arg(firstSection));

    exportAs(QStringLiteral("Markdown으로 내보내기"), markdown);
    QFile markdownFile(markdown);
    // The export numbers the sections as the notes show them.
    const QRegularExpression heading(QStringLiteral("^## (\\d+\\. )?%1$").arg(QRegularExpression::escape(firstSection)),
        QRegularExpression::MultilineOption);
    // Accepts both `## 1. Title` and `## Title`. The multiline option lets the anchors match at
    // each line, and the title is escaped so that its punctuation is taken literally.
    m_journey.check(
        markdownFile.open(QIODevice::ReadOnly) && heading.match(QString::fromUtf8(markdownFile.readAll())).hasMatch(),
        QStringLiteral("the Markdown export to hold \"## %1\"").arg(firstSection));
}

void MainRoad::recordAndKill()
{
    m_journey.tap(QStringLiteral("뒤로가기"));
    m_journey.expect(QStringLiteral("전체 강의"));
    m_sound.play(m_sound.tone(660, 0.5, 90), QStringLiteral("micsrc"), QStringLiteral("lecturer"), 500);
    m_journey.tap(QStringLiteral("추가"));
    m_journey.tap(QStringLiteral("녹음"));
    m_journey.tap(QStringLiteral("녹음 시작"));
    // Date and time this time, because `restart` compares it with the title of the salvaged card.
    m_secondStartedAt = QDateTime::currentDateTime();
    // No consent sheet is expected: the consent was given in the first recording.
    m_journey.expect(QStringLiteral("녹음 일시정지"), 15);
    m_clockAtKill = waitForClock(42, 60);
    // The clock is read just before, as the nearest known length of what was recorded.
    // `checkAlive` accepts this end because the program object reports it as the journey's kill.
    m_journey.app().killHard();
    m_journey.check(m_journey.app().killedByJourney(), QStringLiteral("mirelo to end by the journey's SIGKILL"));
}

void MainRoad::restart()
{
    m_journey.launch();
    // The dashboard is expected without signing in, so the session has to survive the kill.
    m_journey.expect(QStringLiteral("전체 강의"), 30);
    m_journey.expect(QStringLiteral("정리 전"), 20);
    // The card's title comes right before its badge.
    const QStringList texts = m_journey.texts();
    // Should the badge be gone from this reading, the index becomes -2 and `value` gives an empty
    // title, which fails the check below.
    m_secondTitle = texts.value(texts.indexOf(QStringLiteral("정리 전")) - 1);
    const auto titleAt = [](const QDateTime &time) { return time.toString(QStringLiteral("녹음 yy.MM.dd HH:mm")); };
    // Titles hold minutes only. A tap at 09:05:59 may be titled 09:06, which the start time plus 2
    // s also gives.
    m_journey.check(
        m_secondTitle == titleAt(m_secondStartedAt) || m_secondTitle == titleAt(m_secondStartedAt.addSecs(2)),
        QStringLiteral("the \"정리 전\" card titled with the recording's start time (%1); it reads \"%2\"")
            .arg(titleAt(m_secondStartedAt), m_secondTitle));
    // The dialog is left open on purpose: `organize` goes on from it.
    m_journey.tap(QStringLiteral("정리하기"));
    // The save dialog with the title and the folder chips, as after a recording.
    m_journey.expect(QStringLiteral("강의 제목 설정"));
    m_journey.expect(QStringLiteral("+ 새 폴더"));
}

void MainRoad::organize()
{
    m_journey.tap(QStringLiteral("업로드 시작"));
    const FakeTask task = waitForTask(2, 60);
    // With the clock at 43 s when killed, a length from 38 to 48 s passes, so the salvage may lose
    // only the last few seconds.
    m_journey.check(task.durationSeconds >= 30 && std::abs(task.durationSeconds - m_clockAtKill) <= 5,
        QStringLiteral("the salvaged lecture of at least 30 s, within 5 s of the clock at the kill (%1 s); it is %2 s")
            .arg(m_clockAtKill)
            .arg(task.durationSeconds));
    // Waits for the end of processing so that the sign-out starts with no work pending on this
    // lecture.
    m_journey.waitUntil(
        [&] {
            const std::optional<FakeTask> now = m_server.fake().library.task(m_user, task.id);
            return now && now->status == "completed";
        },
        40, QStringLiteral("the server to complete the salvaged lecture"));
}

void MainRoad::signOutAndIn()
{
    m_journey.tap(QStringLiteral("설정"));
    m_journey.tap(QStringLiteral("로그아웃"));
    // Both recordings are on the server by now, so signing out must not offer to wait for an
    // upload.
    m_journey.absent(QStringLiteral("올라갈 때까지 기다리기"), 1);
    m_journey.expect(QStringLiteral("또는 이메일로 로그인"), 30);
    signInByEmail();
    // Neither the notice nor the tour is dismissed this time; the dashboard must come straight
    // after the sign-in.
    m_journey.expect(QStringLiteral("전체 강의"), 30);
    // Both recordings at the top of the list, the sample lecture found by its name.
    m_journey.waitUntil(
        [&] {
            const QStringList texts = m_journey.texts();
            // The anchored pattern counts only texts that are a title as a whole, not longer ones
            // that contain a title.
            return texts
                       .filter(
                           QRegularExpression(QRegularExpression::anchoredPattern(recordingTitlePattern().pattern())))
                       .size()
                >= 2;
        },
        20, QStringLiteral("both recordings listed after signing in again"));
    m_journey.tap(QStringLiteral("강의 검색"));
    m_journey.type(QStringLiteral("샘플"));
    m_journey.expect(QStringLiteral("[샘플강의] 세포 주기란 무엇일까?"), 20);
}

} // namespace tavoni::journey
