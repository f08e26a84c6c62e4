#pragma once

#include "app/services/audio/audio_storage.h"
#include "app/shell/connectivity_client.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/fakebackend/fake_audio_files.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

namespace tavoni::test {

/// Links the test sets.
class HandLinks final : public ConnectivityClient
{
public:
    QCoro::Task<ConnectivityResults> checkConnectivity() override
    {
        // A copy: GCC 12 moves out of a member named in co_return.
        ConnectivityResults now = results;
        co_return now;
    }
    bool isMetered() const override { return metered; }
    ConnectivityResults results { ConnectivityResult::wifi };
    bool metered = false;
};

/// Cache files in a temporary folder; local files only where the test puts them.
class FolderAudioStorage final : public AudioStorage
{
public:
    QCoro::Task<void> clearUserData(std::optional<QString>, QSet<QString>) override { co_return; }
    QCoro::Task<void> purgeLecture(QString) override { co_return; }
    QCoro::Task<QSet<QString>> protectedPaths() override { co_return {}; }
    QCoro::Task<bool> save(QString, QString) override { co_return false; }
    QCoro::Task<QString> fileForSave(QString taskId, QString extension) override
    {
        co_return QDir(folder.path()).filePath(taskId + extension);
    }
    QCoro::Task<std::optional<QString>> resolve(QString taskId) override
    {
        co_return local.contains(taskId) ? std::optional(local.value(taskId)) : std::nullopt;
    }
    QCoro::Task<std::int64_t> deleteAudio(QString) override { co_return 0; }

    QTemporaryDir folder;
    QHash<QString, QString> local;
};

/// A completed lecture of the signed-in account whose audio, `bytes` long, `files` serves.
inline QString addServedLecture(SignedInLibrary &server, fakebackend::FakeAudioFiles &files, const std::string &id,
    std::size_t bytes, fakebackend::AudioServing serving = {})
{
    fakebackend::FakeTask task;
    task.id = id;
    task.title = "음성 강의";
    task.status = "completed";
    task.createdAt = "2026-03-01T00:00:00Z";
    task.audioPath = files.add(id + ".m4a", std::string(bytes, 'a'));
    files.setServing(id + ".m4a", serving);
    server.library.addTask(server.user, task);
    return QString::fromStdString(id);
}

} // namespace tavoni::test
