#pragma once

#include "app/services/audio/caching_audio_source.h"
#include "tests/fakebackend/fake_audio_files.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <string>
#include <vector>

namespace tavoni::test {

/// A lecture's audio of a few hundred kilobytes behind a signed-looking link on the fake backend, and a temporary
/// folder for its cache file.
class AudioLinkTest : public ::testing::Test
{
protected:
    static constexpr char name[] = "t1.m4a";

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        backend.start();
        bytes.resize(300 * 1024);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        files.add(name, bytes.toStdString());
    }

    QUrl link(const std::string &file = name) const
    {
        return QUrl(QString::fromStdString(backend.baseUrl() + "/media/" + file));
    }
    QString cacheFile() const { return folder.filePath(QStringLiteral("t1.m4a")); }
    QString partFile() const { return CachingAudioSource::partFileOf(cacheFile()); }
    QString mimeFile() const { return CachingAudioSource::mimeFileOf(cacheFile()); }
    bool anyCacheFileLeft() const
    {
        return QFileInfo::exists(cacheFile()) || QFileInfo::exists(partFile()) || QFileInfo::exists(mimeFile());
    }
    /// Serves the audio at `bytesPerSecond`, so a download is still running while a test looks at it.
    void throttle(std::size_t bytesPerSecond) { files.setServing(name, { .bytesPerSecond = bytesPerSecond }); }

    /// What the download answered: true once complete, false when it failed or was cancelled.
    static bool completionOf(const CachingAudioSource &source)
    {
        auto wait = [](async::Future<bool> done) -> QCoro::Task<bool> { co_return co_await done; };
        return await(wait(source.completion()));
    }

    /// Every request that reached the audio link.
    std::vector<fakebackend::RecordedRequest> linkRequests() const
    {
        return backend.requestsTo("GET", std::string("/media/") + name);
    }

    fakebackend::FakeBackend backend;
    fakebackend::FakeAudioFiles files { backend };
    QTemporaryDir folder;
    QByteArray bytes;
};

} // namespace tavoni::test
