#pragma once

#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

class ChatServices;
class QuizServices;

namespace prefs {
class Preferences;
}

/// The sample lecture every account starts with, as the start-up and the sign-in after a wipe install it.
class SampleLectureInstaller
{
public:
    virtual ~SampleLectureInstaller() = default;
    /// Installs or upgrades the sample lecture; concurrent callers share one run.
    virtual QCoro::Task<void> ensureInstalled() = 0;
    /// Whether the sample's lecture row is there; false on any failure.
    virtual bool installed() const = 0;
};

/// The built-in sample lecture every account starts with. Its result files ship inside the library; an install
/// writes its lecture row into the local cache and copies the files into "results/sample_lecture" under the data
/// root, again whenever a newer version ships or a file went missing. The sample never reaches the backend: its
/// result answer, notes, quizzes and suggested questions are read from those files. UI thread only.
class SampleLectureService final : public SampleLectureInstaller
{
public:
    /// The version whose files this build carries; a lower installed version copies them again.
    static constexpr qint64 kCurrentVersion = 10;
    static const QString kVersionKey;

    SampleLectureService(prefs::Preferences &preferences, ChatServices &chat, QuizServices &quizzes);

    static bool isSample(const std::optional<QString> &lectureId);

    /// Installs or brings the sample up to date; callers that come while a run is under way share it, and a call
    /// after a failed run tries again. A failure leaves the installed version as it was.
    QCoro::Task<void> ensureInstalled() override;
    bool installed() const override { return isInstalled(); }
    /// True when the sample's lecture row exists; false when not or on any failure.
    static bool isInstalled();
    /// Files the sample into the folder unless it already sits in one; true when it was filed now. Never fails: a
    /// failure is logged and answers false, and the next folder list tries again.
    static bool attachToDefaultFolder(const QString &folderId);

    /// The installed files of the sample as the backend's result answer. Only the sample has installed files, so
    /// any other id answers none rather than reading a folder named after it. Fails when a present file cannot be
    /// read or decoded.
    static std::optional<QJsonObject> readInstalledResponse(const QString &lectureId);
    /// The sample's detailed notes as the bundle carries them.
    static QString readSampleDetailedNotes();
    /// The sample's quiz sets as the bundle carries them.
    static QList<QJsonObject> readSampleQuizzes();
    /// The sample's suggested chat questions; empty (and logged) when the bundled list cannot be read.
    static QStringList readSuggestedQuestions();

    /// The folder the install copies the result files into.
    static QString installedFolder();
    /// The result files, in the order they are copied.
    static const QStringList &resultFiles();

private:
    QCoro::Task<void> installOnce();

    prefs::Preferences &m_preferences;
    ChatServices &m_chat;
    QuizServices &m_quizzes;
    std::optional<async::Future<void>> m_running;
};

} // namespace tavoni
