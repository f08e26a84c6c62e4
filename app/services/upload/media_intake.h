#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace tavoni {

/// What the check of a media file before intake found.
enum class MediaFileVerdict { Missing, Empty, Unfinalized, Usable };

/// Where a file taken into the ledger comes from: a file the user picked or shared, or a recording of this app.
enum class MediaIntakeKind { ExternalFile, Recording };

/// How asking to throw away a failed upload ended.
enum class UploadDiscardOutcome { Declined, Discarded, NotDiscardable };

/// The file cannot be uploaded as it is; the verdict says why.
class UnusableMediaFileException : public std::runtime_error
{
public:
    explicit UnusableMediaFileException(MediaFileVerdict verdict);
    MediaFileVerdict verdict() const { return m_verdict; }

private:
    MediaFileVerdict m_verdict;
};

/// The sentence shown when taking a file in failed: for an unusable file one that names what is wrong with it,
/// in words for a recording or for a picked file; for every other failure the caller's `fallback`.
QString intakeFailureMessage(const std::exception &error, const QString &fallback, MediaIntakeKind kind);

} // namespace tavoni
