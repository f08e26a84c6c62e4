#pragma once

#include "app/core/account_boundary.h"
#include "app/core/list_parse.h"
#include "app/models/archived_lecture.h"
#include "app/models/book/book_manifest.h"
#include "app/models/book/book_overview.h"
#include "app/models/book/book_page.h"
#include "app/models/lecture.h"
#include "app/models/youtube_records.h"
#include "app/services/api/account_records.h"
#include "app/services/api/api_edit_request.h"
#include "app/services/api/chat_answers.h"
#include "app/services/api/chat_event_stream.h"
#include "app/services/api/chat_stream_questions.h"
#include "app/services/api/library_records.h"
#include "app/services/api/quiz_records.h"
#include "app/services/api/result_records.h"
#include "app/services/api/sync_records.h"
#include "app/services/api/upload_wire.h"
#include "platform/async/cancel_token.h"
#include "platform/http/client.h"
#include "platform/state/provider.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

/// The bounds of a streamed chat answer. An answer may rightly take minutes, so there is no total deadline: a
/// stream ends on a silence between pieces longer than its receive time-out, or past its byte cap.
struct ChatStreamBounds
{
    time::Micros lectureReceiveTimeout { std::chrono::seconds(30) };
    time::Micros unifiedReceiveTimeout { std::chrono::seconds(40) };
    /// Far above the longest answer the chat keeps, so only a runaway stream meets it.
    qint64 maxBytes = qint64(64) * 1024 * 1024;
};

/// The endpoint layer of the backend: one operation per endpoint, no state of its own. Each builds path, query and
/// body, sends through the backend client it was made with and reads the reply into its record; request errors
/// reach the caller unchanged, a reply of the wrong shape fails with a FormatError.
class ApiService final : public QObject
{
    Q_OBJECT

public:
    explicit ApiService(http::Client client, QObject *parent = nullptr);

    /// The backend client every operation sends through.
    http::Client &client() { return m_client; }

    // Account and session.

    /// forBoot: sent once, 8 s to connect and 8 s for the answer, so start-up never waits for retries.
    QCoro::Task<SessionStatus> getSessionStatus(bool forBoot = true);
    QCoro::Task<SessionStatus> cancelDeletion();
    QCoro::Task<AccountDeletion> deleteAccount();

    // Legal documents and consents.

    QCoro::Task<QStringList> getRequiredReconsents();
    /// Document type → version, every key and value as text (a version 3 becomes "3").
    QCoro::Task<QMap<QString, QString>> getLegalVersions();
    QCoro::Task<void> recordConsents(
        QList<ConsentItem> items, std::optional<AccountStamp> account = std::nullopt, bool age14Confirmed = false);
    /// The consents on record, in the server's order.
    QCoro::Task<QList<ConsentRecord>> getConsents();

    // Notices, push and feature switches.

    /// The notices the user has not seen, in the server's order.
    QCoro::Task<QList<Notice>> getUnseenNotices();
    QCoro::Task<void> markNoticeSeen(qint64 noticeId);
    QCoro::Task<void> registerPushToken(QString token);
    /// With the leaving session's token, the request goes out with it even while another session is current.
    QCoro::Task<void> unregisterPushToken(QString token, std::optional<QString> accessToken = std::nullopt);
    QCoro::Task<Capabilities> getCapabilities();

    // Reports and attribution. Events and reports are built by the reporting services and passed through.

    QCoro::Task<void> postEngagementBatch(QVariantList events, std::optional<AccountStamp> account = std::nullopt);
    QCoro::Task<void> postAudioPlayBatch(QVariantList events);
    QCoro::Task<void> postPrefetchBatch(QVariantList events);
    /// The body keeps the key order the server reads.
    QCoro::Task<void> postStorageSaver(StorageSaverReport report);
    /// The body keeps the key order the server reads; this device sends no device id and no text size.
    QCoro::Task<void> postDeviceSession(DeviceSessionReport report);
    /// True only when the server answered {"accepted": true}.
    QCoro::Task<bool> postAcquisition(
        AccountStamp account, std::optional<QVariantMap> install, std::optional<QString> answer, int surveyVersion);

    // Seen markers of the guided tour.

    QCoro::Task<void> markSeen(QString marker, std::optional<QString> version = std::nullopt,
        std::optional<QString> outcome = std::nullopt, std::optional<int> step = std::nullopt,
        std::optional<QString> exit = std::nullopt);
    QCoro::Task<bool> hasSeenMarker();

    // Lecture library. Every id goes into the path as one segment; an empty id, "." or ".." is refused with
    // std::invalid_argument before anything is sent. A list is read item by item: an unreadable item is left out
    // and counted in `ledger` under the list's site, and the ledger must outlive the call. The edits whose answer
    // carries nothing the app reads still fail with a FormatError when it is not an object.

    /// The task list, in the server's order.
    QCoro::Task<ParsedList<Lecture>> getTasks(ListParseLedger &ledger);
    /// The lectures in the trash, in the server's order.
    QCoro::Task<QList<ArchivedLecture>> getArchivedTasks(ListParseLedger &ledger);
    /// Fails with ApiValidationException when the answer is no task record.
    QCoro::Task<Lecture> getTask(QString taskId, std::optional<async::CancelToken> cancel = std::nullopt);
    /// The full result of a finished lecture.
    QCoro::Task<LectureResult> getLectureResult(QString taskId);
    /// When the server first saw the lecture opened, in UTC.
    QCoro::Task<time::Instant> markTaskOpened(QString taskId);
    /// Moves the lecture to the trash.
    QCoro::Task<void> deleteTask(QString taskId);
    /// Deletes a lecture in the trash for good.
    QCoro::Task<void> purgeTask(QString taskId);
    QCoro::Task<void> restoreTask(QString taskId);
    QCoro::Task<void> retryTask(QString taskId);
    QCoro::Task<void> cancelQueuedTask(QString taskId);
    /// None takes the lecture out of every folder.
    QCoro::Task<void> assignTaskFolder(QString taskId, std::optional<QString> folderId);
    /// Renames against the lecture's current stamp; a conflict (409) is absorbed once by reading the stamp again.
    QCoro::Task<void> renameLecture(QString lectureId, QString title);
    /// `baseUpdatedAt`: the lecture's "updated_at" as the server wrote it.
    QCoro::Task<void> updateLectureTitle(QString lectureId, QString title, QString baseUpdatedAt);
    QCoro::Task<YoutubeIngestResult> createYoutubeLecture(QString link, std::optional<QString> folderId = std::nullopt);
    QCoro::Task<YoutubePreview> getYoutubePreview(QString link);

    /// The account's folders, in the server's order.
    QCoro::Task<ParsedList<FolderRecord>> getFolders(ListParseLedger &ledger);
    /// The new folder; none when the answer does not read as a folder.
    QCoro::Task<std::optional<FolderRecord>> createFolder(QString name);
    /// Sends the name trimmed. Refuses with ApiArgumentError, before sending, a name that is blank or longer than
    /// 100 characters once trimmed, and a `baseUpdatedAt` (the folder's "updated_at" text) that is not a date-time.
    /// The folder's new "updated_at" as the server wrote it; none when it sent no text.
    QCoro::Task<std::optional<QString>> updateFolder(QString folderId, QString name, QString baseUpdatedAt);
    QCoro::Task<void> deleteFolder(QString folderId);

    /// One page of the first download of an account, its items counted in `ledger`; none or an empty cursor asks
    /// for the first page.
    QCoro::Task<InitialSyncReply> getSyncInitial(ListParseLedger &ledger, std::optional<QString> cursor = std::nullopt);

    /// Saves the given parts of a lecture's notes against `baseUpdatedAt`; the notes' new stamp, none when the server
    /// sent none.
    QCoro::Task<std::optional<time::Instant>> updateNote(QString noteId, time::Instant baseUpdatedAt,
        std::optional<QList<CoreBox>> boxes = std::nullopt, std::optional<QString> detailedMd = std::nullopt,
        std::optional<QString> summaryMd = std::nullopt);
    /// Unreadable boxes are counted in `ledger` under the note's id; the ledger must outlive the call.
    QCoro::Task<NoteOriginal> getNoteOriginal(QString noteId, ListParseLedger &ledger);
    /// Never fails with a request error: a failed request gives a record without a link.
    QCoro::Task<AudioUrl> getAudioUrl(QString taskId);

    // Small writes of the study tools, sent now. They are never retried here: a caller that needs delivery queues
    // the same request (see api_edit_request.h) instead.

    QCoro::Task<void> postWrongNote(
        QString lectureId, qint64 questionIndex, QJsonObject question, QString quizSessionId, QString userAnswer);
    QCoro::Task<void> deleteWrongNote(QString lectureId, qint64 questionIndex, QString quizSessionId);
    QCoro::Task<void> submitQuizAttempt(bool isCorrect, qint64 itemNo, QString quizSessionId, QString userAnswer);

    // Reads of the study tools. Each answers the list under its key as sent, for the quiz readers to take item by
    // item; an answer without that list fails with a FormatError.

    /// The lecture's quiz sets ("sessions").
    QCoro::Task<QJsonArray> getQuizSessions(QString lectureId);
    /// The lecture's wrong-answer notes ("wrong_notes").
    QCoro::Task<QJsonArray> getWrongNotes(QString lectureId);
    /// The lecture's self-check attempts ("attempts").
    QCoro::Task<QJsonArray> getSelfCheckAttempts(QString lectureId);
    /// The lecture's study check as the server holds it; an answer that is not an object, or whose fields have the
    /// wrong type, fails with a FormatError.
    QCoro::Task<StudyCheckValue> getStudyCheck(QString lectureId);
    /// Asks for a new set of `count` questions of `questionType` ("ox", "multiple", "qna", "short"), always of
    /// medium difficulty. The server takes its time writing them: the answer is waited for up to 130 s.
    QCoro::Task<GeneratedQuestions> generateQuestions(qint64 count, QString lectureId, QString questionType);

    // Chunked media upload. Every request carries a new "X-Request-ID" of 12 lower-case hexadecimal digits, kept by
    // the client's own retries and its resend after a token refresh. Server ids go into the path as one segment
    // each; an empty one, or one holding "/" or "..", is refused with a FormatError before anything is sent. A reply
    // that is not an object fails with a FormatError; an object is read into its answer record (upload_answers.h).

    /// The rule `initUpload` follows when the chosen folder is gone; without one, that refusal reaches the caller.
    void setUploadFolderRule(std::shared_ptr<UploadFolderRule> rule) { m_folderRule = std::move(rule); }

    /// Opens an upload session. Never retried here. When the chosen folder is gone, sends the intake once more
    /// without it and, unless the answer is a duplicate, leaves the folder notice for the signed-in account.
    QCoro::Task<UploadIntakeAnswer> initUpload(
        UploadIntake intake, std::optional<async::CancelToken> cancel = std::nullopt);
    /// Sends one chunk: 300 s for each pause while sending, 15 minutes for the whole exchange, never retried here.
    /// `progress` hears (bytes sent, bytes in all). `transport` puts it on the wire when given, else the client's own.
    QCoro::Task<UploadAcknowledgement> uploadChunk(std::optional<async::CancelToken> cancel, qint64 chunkIndex,
        QString chunkSha256, QByteArray bytes, std::function<void(qint64, qint64)> progress,
        std::optional<qint64> sessionGeneration, QString uploadId,
        std::shared_ptr<http::Transport> transport = nullptr);
    /// The chunks the server holds of the session. `retry` false: sent once, outside the read budget.
    QCoro::Task<UploadStatusAnswer> getUploadStatus(QString uploadId, std::optional<qint64> sessionGeneration,
        std::optional<async::CancelToken> cancel = std::nullopt, bool retry = true);
    /// The state of a processing attempt. `retry` false: sent once, outside the read budget.
    QCoro::Task<UploadAttemptAnswer> getUploadAttempt(
        QString attemptId, std::optional<async::CancelToken> cancel = std::nullopt, bool retry = true);
    /// Cancels the attempt of an upload the user discarded.
    QCoro::Task<UploadAcknowledgement> cancelUploadAttempt(
        QString attemptId, qint64 sessionGeneration, QString uploadId);
    /// Resumes a finalisation that stopped for the user; the request id goes in the header and the body.
    QCoro::Task<UploadResumeAnswer> resumeUploadFinalization(
        qint64 blockRevision, QString attemptId, qint64 sessionGeneration, QString uploadId);

    // Chat. Ids go into the path as one segment each; an empty one is refused with std::invalid_argument before
    // anything is sent. Lists are read item by item, unreadable items left out and counted in `ledger`, which must
    // outlive the call.

    void setChatStreamBounds(ChatStreamBounds bounds) { m_chatStreams = bounds; }
    const ChatStreamBounds &chatStreamBounds() const { return m_chatStreams; }

    /// The events of an answer about one lecture; nothing is sent before the stream is first read. Never budgeted
    /// or retried; a refusal reaches the reader with its small JSON error body read.
    ChatEventStream chatStream(LectureChatQuestion question);
    /// The events of an answer over all lectures or one folder; as `chatStream`.
    ChatEventStream chatUnifiedStream(UnifiedChatQuestion question);

    /// One page of a conversation's history after the message `after` (none: from the start). Unreadable rows are
    /// counted under `dropScope`.
    QCoro::Task<ChatHistoryPage> getConversationMessages(QString conversationId, int limit,
        std::optional<QString> after, ListParseLedger &ledger, std::optional<QString> dropScope = std::nullopt);
    /// None when the server's reply names no state.
    QCoro::Task<std::optional<ChatQuestionState>> getQuestionState(QString clientMessageId, QString conversationId);
    QCoro::Task<LectureChats> getLectureConversations(QString lectureId, ListParseLedger &ledger);
    /// One page of every conversation, unified ones included; `onlyUnified` asks for those alone. The items come
    /// unread, for the caller to read once over all the pages it collects.
    QCoro::Task<ChatConversationPage> getAllConversations(std::optional<QString> before, bool onlyUnified);
    QCoro::Task<ChatConversationPage> getTrashedConversations(std::optional<QString> before);
    /// The conversation as changed; a FormatError when the reply does not read as one.
    QCoro::Task<ChatConversation> updateConversation(
        QString conversationId, std::optional<bool> pinned, std::optional<QString> title);
    /// Moves the conversation to the trash.
    QCoro::Task<void> deleteConversation(QString conversationId);
    /// Deletes a conversation in the trash for good.
    QCoro::Task<void> purgeConversation(QString conversationId);
    QCoro::Task<void> restoreConversation(QString conversationId);

    // Books. The book id goes into the path as one segment (refused before sending when empty, "." or ".."); chapter
    // and page numbers as plain decimal text. Every answer must be an object (a FormatError otherwise) and is read
    // leniently into its book values.

    /// None when the server has no overview yet (404) or the answer holds neither lead text nor parts.
    QCoro::Task<std::optional<BookOverview>> getBookOverview(QString bookId);
    /// The chapter list, without a list stamp.
    QCoro::Task<BookManifest> getBookChapters(QString bookId);
    /// None when the chapter is not done on the server or the answer holds no block list.
    QCoro::Task<std::optional<BookChapterBody>> getBookChapter(QString bookId, int chapterNo);
    /// Fails with a FormatError when the answer holds no figure map.
    QCoro::Task<BookFigureUrls> getBookFigureUrls(QString bookId, int chapterNo, async::CancelToken cancel);
    /// The signed addresses of pages `first` to `last`; all expire "expires_in" seconds (an hour when absent) from
    /// the answer. An "expires_in" that is no number fails with a FormatError.
    QCoro::Task<QList<BookPage>> getBookPages(QString bookId, int first, int last, async::CancelToken cancel);
    /// The chapter's new status; "retry_queued" when the answer's "status" is no text. Never retried here.
    QCoro::Task<QString> retryBookChapter(QString bookId, int chapterNo);
    /// Minutes until a book of `pageCount` pages would be ready, cut to a whole number; none when the server
    /// gives none; a FormatError when it is no number.
    QCoro::Task<std::optional<int>> getBookFinishMinutes(int pageCount);

private:
    QCoro::Task<QVariant> send(http::Request request);
    /// A lazy stream of the events of POST `request`.
    ChatEventStream openChatSse(http::Request request, time::Micros receiveTimeout);
    /// Sends an upload request under a new request id: its answer object with "_request_id" added, the answer's
    /// "X-Request-ID" when the server sent one, else the id the request went out with.
    QCoro::Task<QVariantMap> sendUpload(http::Request request, QString requestId, const char *site);
    /// Sends the request's method to its path; an empty body goes out as no body.
    QCoro::Task<QVariant> sendEdit(ApiEditRequest edit);
    /// Sends `request` and reads its reply as a map, naming `site` when it is not one.
    QCoro::Task<QVariantMap> sendForMap(http::Request request, const char *site);
    /// The lecture's "updated_at" exactly as the server wrote it, for sending back as the base of an edit.
    QCoro::Task<QString> readLectureStamp(QString lectureId);
    QCoro::Task<void> sendEvents(QStringList segments, QVariantList events, std::optional<AccountStamp> account = {});
    QCoro::Task<void> sendReport(QStringList segments, QVariantMap report);

    http::Client m_client;
    std::shared_ptr<UploadFolderRule> m_folderRule;
    ChatStreamBounds m_chatStreams;
};

/// The run's endpoint layer. The composition root installs the one over the backend client it made; without it,
/// reading the provider fails, so nothing talks to a backend nobody configured.
extern const state::Provider<ApiService> apiServiceProvider;

} // namespace tavoni
