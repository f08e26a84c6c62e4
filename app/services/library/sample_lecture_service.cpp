/*
 * Installs one built-in lecture from Qt resources into the local database and a results folder,
 * and serves its content back from those files. Control runs from ensureInstalled, which merges
 * overlapping calls into one run, to installOnce, which compares a stored version number, the row
 * and the files on disk and redoes what is out of date. The version is saved as the final step, so
 * a run that fails earlier is attempted again by a later call. Readers fall into two groups: the
 * result answer comes from the installed copies, while notes, quizzes and suggested questions come
 * straight from the bundle and need no install.
 */
#include "app/services/library/sample_lecture_service.h"

#include "app/data/lecture_entity.h"
#include "app/data/lecture_result_entity.h"
#include "app/data/local_database.h"
#include "app/models/sample_lecture_id.h"
#include "app/services/chat/chat_services.h"
#include "app/services/quiz/quiz_services.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/paths/app_paths.h"
#include "platform/paths/private_files.h"
#include "platform/prefs/preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <exception>
#include <functional>
#include <stdexcept>

#ifndef TAVONI_SAMPLE_VIDEO_URL
#define TAVONI_SAMPLE_VIDEO_URL ""
#endif

namespace tavoni {

namespace {

// The ":/" prefix addresses Qt's compiled-in resources; the trailing slash matters because file
// names are appended directly.
const QString kBundleFolder = QStringLiteral(":/assets/sample_lecture/");
const QString kTitle = QStringLiteral("[샘플강의] 세포 주기란 무엇일까?");
// 14 minutes 5 seconds, stored on the row as a plain count of seconds.
constexpr int kDurationSeconds = 845;
// The first version that checks its files instead of copying them on every upgrade.
constexpr qint64 kFirstCheckedVersion = 10;
// Every install run removes this flag before it looks at anything else, including runs that then
// find nothing to do.
const QString kPurgedFlagKey = QStringLiteral("sample_lecture_purged");
// Files earlier versions installed and nothing reads any more.
const QStringList kRetiredFiles { QStringLiteral("audio.m4a") };

// Throws when the resource cannot be opened, since a bundled file has no acceptable absent state,
// unlike an installed one.
QByteArray readBundled(const QString &name)
{
    QFile file(kBundleFolder + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("샘플 강의 파일이 없다: %1").arg(name).toStdString());
    return file.readAll();
}

// Checks only that the bytes parse; callers test for an object or array themselves. The name
// serves the error message alone.
QJsonDocument decoded(const QByteArray &bytes, const QString &name)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(
            QStringLiteral("샘플 강의 파일을 읽을 수 없다(%1): %2").arg(name, error.errorString()).toStdString());
    return document;
}

// A missing file answers none; a present one that cannot be read fails.
std::optional<QByteArray> readInstalled(const QString &folder, const QString &name)
{
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("샘플 강의 파일을 열 수 없다(%1): %2").arg(name, file.errorString()).toStdString());
    return file.readAll();
}

// A missing file becomes an empty object, so the answer keeps its shape, while a present file
// holding an array or broken JSON throws.
QJsonValue installedObject(const QString &folder, const QString &name)
{
    const std::optional<QByteArray> bytes = readInstalled(folder, name);
    if (!bytes)
        return QJsonObject();
    const QJsonDocument document = decoded(*bytes, name);
    if (!document.isObject())
        throw std::runtime_error(QStringLiteral("샘플 강의 파일이 객체가 아니다: %1").arg(name).toStdString());
    return document.object();
}

// A missing file becomes JSON null, whereas an empty file becomes an empty string. The content is
// never parsed here, so boxes.json travels as raw text inside the answer.
QJsonValue installedText(const QString &folder, const QString &name)
{
    const std::optional<QByteArray> bytes = readInstalled(folder, name);
    if (!bytes)
        return QJsonValue::Null;
    return QString::fromUtf8(*bytes);
}

// Tests presence only and opens nothing; one absent name is enough to make installOnce copy the
// whole set again.
bool resultFilesComplete(const QString &folder)
{
    for (const QString &name : SampleLectureService::resultFiles()) {
        if (!QFileInfo::exists(folder + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// Each file is replaced atomically, but the set is not: a failure at the third file leaves the
// first two already new. The exception then ends the install before the version is saved, so the
// next run copies everything again. Failing to delete a retired file is merely logged, because a
// leftover does not stop the install.
void copyResultFiles(const QString &folder)
{
    QString error;
    if (!paths::ensureDir(folder, &error))
        throw std::runtime_error(QStringLiteral("샘플 강의 폴더를 만들 수 없다: %1").arg(error).toStdString());
    for (const QString &name : SampleLectureService::resultFiles()) {
        const QByteArray bytes = readBundled(name);
        if (!paths::writeFileAtomically(folder + QLatin1Char('/') + name, bytes, &error))
            throw std::runtime_error(
                QStringLiteral("샘플 강의 파일을 쓸 수 없다(%1): %2").arg(name, error).toStdString());
    }
    for (const QString &name : kRetiredFiles) {
        QFile retired(folder + QLatin1Char('/') + name);
        if (!retired.exists())
            continue;
        if (retired.remove())
            log::write(QStringLiteral("[SampleLecture] 안 쓰는 파일 정리: ") + name);
        else
            log::write(
                QStringLiteral("[SampleLecture] 안 쓰는 파일 정리 실패(다음에 재시도): ") + retired.errorString());
    }
}

// Midnight in the machine's own zone, so the calendar date reads the same everywhere although the
// instant differs: at UTC+9 it is 15:00 UTC on 18 February.
time::Instant sampleDate()
{
    const QDateTime local(QDate(2026, 2, 19), QTime(0, 0), Qt::LocalTime);
    return time::Instant::fromMillis(local.toMSecsSinceEpoch());
}

// Overwrites the fields the sample defines and leaves the others, such as folderId, as the row had
// them. Clearing localDeletedAt brings a locally deleted sample back.
void applySampleFields(LectureEntity &row)
{
    row.serverId = kSampleLectureId;
    row.title = kTitle;
    row.createdAt = sampleDate();
    row.durationSeconds = kDurationSeconds;
    row.status = QStringLiteral("completed");
    row.processProgress = 1.0;
    row.completedAt = sampleDate();
    row.resultDownloaded = true;
    row.sourceType = QStringLiteral("youtube");
    // Without a link in the build the row has none, and the detail screen shows its panel for a missing video.
    const QString link = QStringLiteral(TAVONI_SAMPLE_VIDEO_URL);
    row.sourceUrl = link.isEmpty() ? std::nullopt : std::optional<QString>(link);
    row.localDeletedAt.reset();
}

} // namespace

const QString SampleLectureService::kVersionKey = QStringLiteral("sample_lecture_version");

SampleLectureService::SampleLectureService(prefs::Preferences &preferences, ChatServices &chat, QuizServices &quizzes)
    : m_preferences(preferences)
    , m_chat(chat)
    , m_quizzes(quizzes)
{
}

bool SampleLectureService::isSample(const std::optional<QString> &lectureId)
{
    return lectureId && isSampleLectureId(*lectureId);
}

// Both the completeness check and the copy walk this list, so a name added here makes existing
// folders count as incomplete and triggers a fresh copy even at the current version.
const QStringList &SampleLectureService::resultFiles()
{
    static const QStringList files { QStringLiteral("script.json"), QStringLiteral("detailed_notes.md"),
        QStringLiteral("summary.md"), QStringLiteral("boxes.json"), QStringLiteral("sections.json"),
        QStringLiteral("metadata.json") };
    return files;
}

QString SampleLectureService::installedFolder()
{
    return paths::dataRoot() + QStringLiteral("/results/") + kSampleLectureId;
}

// The first caller creates the shared future before the work starts; later callers find m_running
// set and await the same outcome. Settling the run empties m_running, so the next call starts
// anew, whether the last one succeeded or failed.
QCoro::Task<void> SampleLectureService::ensureInstalled()
{
    if (!m_running) {
        async::Promise<void> done;
        m_running = done.future();
        async::Future<void> work = async::toFuture<void>(installOnce());
        async::spawn(async::settleRun(work, done, [this] { m_running.reset(); }), QStringLiteral("[SampleLecture] "));
    }
    // A local copy, because the settle callback resets m_running while this coroutine may still be
    // waiting on it.
    const async::Future<void> running = *m_running;
    co_await running;
}

QCoro::Task<void> SampleLectureService::installOnce()
{
    m_preferences.remove(kPurgedFlagKey);
    // No recorded version counts as 0, which is below the threshold and therefore forces a copy.
    const qint64 installedVersion = m_preferences.getInt(kVersionKey).value_or(0);
    db::Database &database = LocalDatabase::instance();
    const auto lectures = database.collection<LectureEntity>();
    std::optional<LectureEntity> existing
        = lectures.query().where(LectureQueries::serverIdEqualTo(kSampleLectureId)).findFirst();

    const QString folder = installedFolder();
    // Version 9 with every file present copies; version 10 with summary.md gone copies; version 10
    // with a full folder does not.
    const bool copyFiles = installedVersion < kFirstCheckedVersion || !resultFilesComplete(folder);
    // All three conditions are needed to stop early: a missing or locally deleted row is written
    // again even when the files are fine.
    if (existing && !copyFiles && !existing->localDeletedAt)
        co_return;

    // Files go first, so a failed copy throws before the row or the cached result is touched.
    if (copyFiles)
        copyResultFiles(folder);
    const bool existed = existing.has_value();
    // Starting from the existing row keeps what applySampleFields does not set, such as the folder
    // the user chose.
    LectureEntity row = existing.value_or(LectureEntity {});
    applySampleFields(row);
    const auto results = database.collection<LectureResultEntity>();
    // With the row, the stale cached result goes, so a result load never pairs new files with the old copy.
    database.writeTxn([&](db::WriteTxn &txn) {
        lectures.put(txn, row);
        results.query().where(LectureResultQueries::serverIdEqualTo(kSampleLectureId)).removeAll(txn);
    });
    // Chat and quiz state is reset only when an existing row comes from an older version.
    // Replacing a lost file at version 10 leaves the user's chats and quizzes alone.
    if (existed && installedVersion < kFirstCheckedVersion) {
        QCoro::Task<void> clearChat = m_chat.clearLecture(kSampleLectureId);
        co_await std::move(clearChat);
        QCoro::Task<void> resetQuizzes = m_quizzes.resetSample();
        co_await std::move(resetQuizzes);
    }
    // Saved after every step that can fail: if clearing the chat throws, the old number remains
    // and the next run repeats the copy and the resets.
    m_preferences.setInt(kVersionKey, kCurrentVersion);
    log::write(QStringLiteral("[SampleLecture] 샘플 강의 설치/갱신 완료 (v%1)").arg(kCurrentVersion));
}

// A database that is not open yet answers false through the null check instead of throwing. The
// count ignores localDeletedAt, so a locally deleted row still counts as installed.
bool SampleLectureService::isInstalled()
{
    try {
        db::Database *database = LocalDatabase::tryInstance();
        return database
            && database->collection<LectureEntity>()
                   .query()
                   .where(LectureQueries::serverIdEqualTo(kSampleLectureId))
                   .count()
            > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// An absent folderId and an empty one both mean unfiled. Only such a row is changed, so repeated
// calls after a success return false and write nothing.
bool SampleLectureService::attachToDefaultFolder(const QString &folderId)
{
    if (folderId.isEmpty())
        return false;
    try {
        db::Database &database = LocalDatabase::instance();
        const auto lectures = database.collection<LectureEntity>();
        std::optional<LectureEntity> sample
            = lectures.query().where(LectureQueries::serverIdEqualTo(kSampleLectureId)).findFirst();
        // A sample the user filed elsewhere stays where it is.
        if (!sample || !sample->folderId.value_or(QString()).isEmpty())
            return false;
        sample->folderId = folderId;
        database.writeTxn([&](db::WriteTxn &txn) { lectures.put(txn, *sample); });
        log::write(QStringLiteral("[SampleLecture] 강의함에 배정: ") + folderId);
        return true;
    } catch (const std::exception &error) {
        log::write(
            QStringLiteral("[SampleLecture] 강의함 배정 실패(다음에 재시도): ") + QString::fromUtf8(error.what()));
        return false;
    }
}

std::optional<QJsonObject> SampleLectureService::readInstalledResponse(const QString &lectureId)
{
    // The id becomes a path below: only the sample's own folder is ever read.
    if (!isSampleLectureId(lectureId))
        return std::nullopt;
    const QString folder = installedFolder();
    // Absent files still yield their keys: without summary.md, "summary_md" is null, and without
    // sections.json, "sections" is an empty object.
    QJsonObject notes { { QStringLiteral("detailed_md"), installedText(folder, QStringLiteral("detailed_notes.md")) },
        { QStringLiteral("summary_md"), installedText(folder, QStringLiteral("summary.md")) },
        { QStringLiteral("boxes_json"), installedText(folder, QStringLiteral("boxes.json")) } };
    return QJsonObject { { QStringLiteral("schema_version"), 1 }, { QStringLiteral("task_id"), lectureId },
        { QStringLiteral("transcripts"), installedObject(folder, QStringLiteral("script.json")) },
        { QStringLiteral("sections"), installedObject(folder, QStringLiteral("sections.json")) },
        { QStringLiteral("notes"), notes } };
}

// Reads the bundle rather than the installed copy, so it works before any install; it throws if
// the resource cannot be opened.
QString SampleLectureService::readSampleDetailedNotes()
{
    return QString::fromUtf8(readBundled(QStringLiteral("detailed_notes.md")));
}

// All or nothing: a single entry that is not an object throws, and the sets gathered before it are
// discarded.
QList<QJsonObject> SampleLectureService::readSampleQuizzes()
{
    const QString name = QStringLiteral("quizzes.json");
    const QJsonDocument document = decoded(readBundled(name), name);
    if (!document.isArray())
        throw std::runtime_error("샘플 퀴즈 파일이 목록이 아니다");
    QList<QJsonObject> sets;
    for (const QJsonValue &item : document.array()) {
        if (!item.isObject())
            throw std::runtime_error("샘플 퀴즈 항목이 객체가 아니다");
        sets.append(item.toObject());
    }
    return sets;
}

// A missing "lecture" list gives an empty result without a log line, because toArray turns it into
// an empty array. Entries whose text is empty or not a string are skipped, but an entry that is
// not an object abandons the whole list: two good questions followed by a bare number return
// nothing.
QStringList SampleLectureService::readSuggestedQuestions()
{
    try {
        const QString name = QStringLiteral("suggested_questions.json");
        const QJsonDocument document = decoded(readBundled(name), name);
        if (!document.isObject())
            throw std::runtime_error("추천질문 파일이 객체가 아니다");
        QStringList texts;
        for (const QJsonValue &item : document.object().value(QStringLiteral("lecture")).toArray()) {
            if (!item.isObject())
                throw std::runtime_error("추천질문 항목이 객체가 아니다");
            const QJsonValue text = item.toObject().value(QStringLiteral("text"));
            if (text.isString() && !text.toString().isEmpty())
                texts.append(text.toString());
        }
        return texts;
    } catch (const std::exception &error) {
        log::write(QStringLiteral("[SampleLecture] 추천질문 읽기 실패: ") + QString::fromUtf8(error.what()));
        return {};
    }
}

} // namespace tavoni
