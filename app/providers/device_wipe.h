#pragma once

#include "app/providers/account_neighbours.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

namespace prefs {
class Preferences;
}
class UploadQuiesceChain;
class LocalDataWipeService;

/// The preference that lists the accounts whose wipe is unfinished; the next account to enter finishes them first.
inline const QString pendingWipeKey = QStringLiteral("pending_local_wipe_v1");

/// The files of the sample lecture, kept on the device through every wipe.
inline const QString sampleLectureName = QStringLiteral("sample_lecture");

/// How a wipe ended.
struct WipeResult
{
    /// Every step succeeded and the uploads were known to have stopped.
    bool complete = false;
    /// The wipe had anything to do.
    bool ran = false;
    /// The local database holds no other account's records.
    bool recordsCleared = false;

    friend bool operator==(const WipeResult &, const WipeResult &) = default;
};

/// Removes departed accounts' data from the device. An account is listed under `pendingWipeKey` before its wipe
/// starts and leaves the list only once its wipe completed, so a crash or a failed step is finished later; work
/// for a listed account never touches another account's uploads. Steps run one after the other; a failing step is
/// logged, keeps the account listed, and the wipe goes on.
class DeviceWipe
{
public:
    /// `localData` clears the local database; `neighbours` is asked only when a wipe runs; all must outlive the wipe.
    DeviceWipe(prefs::Preferences &preferences, UploadQuiesceChain &quiesces, LocalDataWipeService &localData,
        AccountNeighboursSource neighbours);

    /// Wipes the data of `leavingUserId`, which leaves or is replaced. `uploadsStopped` is the stop its boundary
    /// started; none starts one.
    QCoro::Task<WipeResult> wipeLeaving(QString leavingUserId, std::optional<async::Future<bool>> uploadsStopped);

    /// Finishes the wipes of the listed accounts: their uploads, upload data and diagnostics watermarks; the
    /// device-wide records only while the device owner is listed, since otherwise they are the owner's own.
    /// `enteringUserId` is never wiped: it leaves the list first, as what is left of it is its own again.
    QCoro::Task<WipeResult> wipePending(std::optional<QString> enteringUserId = std::nullopt);

    /// The listed accounts; throws when the preference cannot be read as a list.
    QStringList pendingAccounts() const;

private:
    struct Run;
    QCoro::Task<void> wipeUploads(Run &run, QString account, async::Future<bool> stopped);
    QCoro::Task<void> wipeDeviceRecords(Run &run, QStringList watermarkAccounts, bool deviceWide);
    void listAccount(const QString &account);
    void unlistAccounts(const QStringList &accounts);

    prefs::Preferences &m_preferences;
    UploadQuiesceChain &m_quiesces;
    LocalDataWipeService &m_localData;
    AccountNeighboursSource m_neighbours;
};

} // namespace tavoni
