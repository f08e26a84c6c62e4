#pragma once

// moc cannot parse the C++20 standard headers that instant.h pulls in; it needs none of its types.
#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tavoni {

/// Where a lecture card comes from: a task of the server (or its stored row), or a local upload job.
enum class LectureCardOrigin { server, local };

/// The one immutable record through which lists, cards, headers and services see a lecture. Built from a task of
/// the server, from its stored row, or from a local upload job or pending recording ("job card" fields below are
/// set only on the last kind). QML reads it as a value; fields without a value read as null there.
struct Lecture
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QVariant folderId READ folderIdValue CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAtValue CONSTANT)
    Q_PROPERTY(int durationSeconds READ durationSecondsValue CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(double progress MEMBER progress CONSTANT)
    Q_PROPERTY(bool isCompleting MEMBER isCompleting CONSTANT)
    Q_PROPERTY(QVariant statusNote READ statusNoteValue CONSTANT)
    Q_PROPERTY(QVariant extractionProgress READ extractionProgressValue CONSTANT)
    Q_PROPERTY(double processProgress MEMBER processProgress CONSTANT)
    Q_PROPERTY(bool resultDownloaded MEMBER resultDownloaded CONSTANT)
    Q_PROPERTY(bool isPendingRecording MEMBER isPendingRecording CONSTANT)
    Q_PROPERTY(QString sourceType MEMBER sourceType CONSTANT)
    Q_PROPERTY(QVariant sourceUrl READ sourceUrlValue CONSTANT)
    Q_PROPERTY(QVariant failureMessage READ failureMessageValue CONSTANT)
    Q_PROPERTY(QVariant listGist READ listGistValue CONSTANT)
    Q_PROPERTY(bool isRecording MEMBER isRecording CONSTANT)
    Q_PROPERTY(bool isBook READ isBook CONSTANT)
    Q_PROPERTY(bool isYoutube READ isYoutube CONSTANT)
    Q_PROPERTY(bool isLocalCard READ isLocalCard CONSTANT)
    Q_PROPERTY(QString lengthText READ lengthText CONSTANT)
    Q_PROPERTY(bool hasLength READ hasLength CONSTANT)

public:
    QString id;
    QString title;
    std::optional<QString> folderId;
    time::Instant createdAt;
    std::optional<time::Instant> lastAccessedAt;
    qint64 durationSeconds = 0;
    QString status = QStringLiteral("unknown");
    /// Share of the upload's chunks the server has received, 0 to 1.
    double progress = 0;
    bool isCompleting = false;
    std::optional<QString> statusNote;
    std::optional<double> extractionProgress;
    /// The server's processing progress, 0 to 1.
    double processProgress = 0;
    QStringList tags;
    std::optional<time::Instant> completedAt;
    bool resultDownloaded = false;
    bool isPendingRecording = false;
    std::optional<QString> localPath;
    std::optional<QString> processingAttemptId;
    std::optional<QString> uploadState;
    std::optional<QString> actionRequiredReason;
    std::optional<QString> lastError;
    /// "upload", "youtube" or "pdf".
    QString sourceType = QStringLiteral("upload");
    std::optional<QString> sourceUrl;
    std::optional<bool> sourceEmbeddable;
    std::optional<time::Instant> delayNotifiedAt;
    qint64 progressEpoch = 0;
    std::optional<time::Instant> lastProgressAt;
    std::optional<QString> failureMessage;
    std::optional<QString> failureAction;
    LectureCardOrigin origin = LectureCardOrigin::server;
    std::optional<time::Instant> notesUpdatedAt;
    std::optional<time::Instant> sectionsUpdatedAt;
    std::optional<time::Instant> nextAttemptAt;
    std::optional<qint64> pageCount;
    std::optional<time::Instant> chaptersUpdatedAt;
    std::optional<QString> listGist;
    bool isRecording = false;
    std::optional<time::Instant> openedAt;
    /// The record carried the list fields (`listGist`, `isRecording`), even when empty.
    bool listFieldsKnown = false;

    bool isBook() const { return sourceType == QLatin1String("pdf"); }
    bool isYoutube() const { return sourceType == QLatin1String("youtube"); }
    bool isLocalCard() const { return origin == LectureCardOrigin::local; }
    /// "12쪽" for a PDF, else the spoken length ("1시간 30분").
    QString lengthText() const;
    /// A PDF with at least one page, or media at least a second long.
    bool hasLength() const;

    friend bool operator==(const Lecture &, const Lecture &) = default;

private:
    QVariant folderIdValue() const;
    QDateTime createdAtValue() const;
    int durationSecondsValue() const { return static_cast<int>(durationSeconds); }
    QVariant statusNoteValue() const;
    QVariant extractionProgressValue() const;
    QVariant sourceUrlValue() const;
    QVariant failureMessageValue() const;
    QVariant listGistValue() const;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::Lecture)
