#pragma once

#include "app/services/api/upload_answers.h"
#include "platform/http/request_failure.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// What opens an upload session: the intake body's values. Optional values left empty are not sent, nor are the
/// flags that are false.
struct UploadIntake
{
    /// The name the server stores the file under.
    QString filename;
    /// The user's own name of the file.
    std::optional<QString> originalFilename;
    std::optional<QString> lectureTitle;
    /// Bytes of the file that is sent.
    qint64 fileSize = 0;
    QString contentType;
    /// SHA-256 of the whole file, 64 lower-case hexadecimal digits.
    QString fileHash;
    /// Asks the server to take the file again although it holds the same one.
    bool force = false;
    std::optional<bool> forceReprocess;
    std::optional<double> durationSeconds;
    /// A recording made in the app.
    bool isRecording = false;
    std::optional<QString> processingAttemptId;
    std::optional<QVariantMap> processingOptions;
    bool backgroundUpload = false;
    /// The folder the new lecture goes into; an empty id counts as none.
    std::optional<QString> folderId;
    /// Pages of a document.
    std::optional<qint64> pageCount;
};

/// The upload subsystem's part in opening an upload session into a folder: whether a refusal says the folder is
/// gone, whether an answer made this upload's lecture, and the notice that tells the user where it went instead.
/// Handed to the backend layer from outside, so the backend layer never depends on the upload subsystem.
class UploadFolderRule
{
public:
    virtual ~UploadFolderRule() = default;
    virtual bool isFolderGone(const http::RequestFailure &failure) const = 0;
    virtual bool madeOurLecture(const UploadIntakeAnswer &answer) const = 0;
    /// The lecture went to the default box instead of the vanished folder; `ownerUserId` is the signed-in account.
    virtual void folderWasGone(std::optional<QString> ownerUserId) = 0;
};

} // namespace tavoni
