#pragma once

#include "app/services/api/upload_wire.h"
#include "app/services/upload/upload_protocol.h"
#include "platform/prefs/preferences.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tavoni {

/// The notice that a new lecture went to the default box because its folder had vanished.
struct PendingUploadNotice
{
    QString text;
    /// The account it is for; a notice without one is never shown.
    std::optional<QString> owner;

    friend bool operator==(const PendingUploadNotice &, const PendingUploadNotice &) = default;
};

/// The one-shot folder notice, kept in the preference store so it survives a restart until its account has seen it.
/// At most one is stored; a new one replaces the old. UI thread only.
class UploadFolderNotice final : public QObject
{
    Q_OBJECT
public:
    static const QString preferenceKey;
    static const QString text;

    /// `preferences` must outlive the notice.
    explicit UploadFolderNotice(prefs::Preferences &preferences, QObject *parent = nullptr);

    /// Stores a notice for `owner` and tells `arrived`; a store that cannot write keeps it for this run only.
    void queue(std::optional<QString> owner);
    /// The stored notice; none when nothing readable is stored.
    std::optional<PendingUploadNotice> peek() const;
    /// Forgets the stored notice.
    void reset();

Q_SIGNALS:
    /// A notice was queued; `peek` already answers it.
    void arrived();

private:
    prefs::Preferences &m_preferences;
};

/// The folder rule of opening an upload session, with the notice left in `notice`.
class UploadFolderFallback final : public UploadFolderRule
{
public:
    /// `notice` must outlive the rule.
    explicit UploadFolderFallback(UploadFolderNotice &notice)
        : m_notice(notice)
    {
    }

    bool isFolderGone(const http::RequestFailure &failure) const override { return isFolderGoneRejection(failure); }
    bool madeOurLecture(const UploadIntakeAnswer &answer) const override { return intakeReturnedOurLecture(answer); }
    void folderWasGone(std::optional<QString> ownerUserId) override { m_notice.queue(std::move(ownerUserId)); }

private:
    UploadFolderNotice &m_notice;
};

/// The run's folder notice; the composition root installs it over the run's preference store.
extern const state::Provider<UploadFolderNotice> uploadFolderNoticeProvider;

} // namespace tavoni
