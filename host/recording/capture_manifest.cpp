/*
 * Stores a session snapshot as JSON beside its capture and reads it back. Writing serialises
 * first, so a snapshot that cannot be converted touches no file, then goes through the pending
 * file and a rename. Reading checks the path and size before opening, limits the read itself as
 * well, and only then parses. Apart from the parse error, which is an AudioError, the refusals
 * made here are plain runtime errors.
 */
#include "host/recording/capture_manifest.h"

#include "host/recording/audio_error.h"
#include "host/recording/capture_folder.h"
#include "host/recording/durable_file.h"
#include "host/recording/encodable_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <stdexcept>
#include <unistd.h>

namespace tavoni {

namespace {

[[noreturn]] void invalidManifest()
{
    throw std::runtime_error("녹음 상태 파일이 올바르지 않습니다.");
}

} // namespace

void writeCaptureManifest(const std::filesystem::path &capturePath, const channels::EncodableMap &snapshot)
{
    QByteArray text;
    try {
        text = QJsonDocument(encodableToJson(channels::EncodableValue(snapshot)).toObject())
                   .toJson(QJsonDocument::Compact);
    } catch (const std::invalid_argument &) {
        throw std::runtime_error("녹음 상태를 저장할 수 없습니다.");
    }
    const std::filesystem::path manifest = manifestPathOf(capturePath);
    const std::filesystem::path pending = pendingManifestPathOf(capturePath);

    // Looked at without following links, so a link (also a dangling one) is never written through or removed.
    const std::filesystem::file_status status = std::filesystem::symlink_status(pending);
    if (std::filesystem::is_symlink(status))
        throw std::runtime_error("녹음 상태 임시 파일이 올바르지 않습니다.");
    if (std::filesystem::exists(status))
        std::filesystem::remove(pending);

    UniqueFd file = createExclusiveFile(pending);
    if (!file)
        throw std::runtime_error("녹음 상태를 저장할 수 없습니다.");
    // The data must be on disk before the rename; otherwise a crash could leave the manifest's
    // name pointing at incomplete text.
    const bool written = writeAll(file.get(), text.constData(), std::size_t(text.size())) && ::fsync(file.get()) == 0;
    // Closed before either result is judged, so a failed write still releases the descriptor. The
    // pending file then stays behind until the next write removes it.
    const bool closed = file.close();
    if (!written || !closed)
        throw std::runtime_error("녹음 상태를 확정하지 못했습니다.");
    std::error_code error;
    std::filesystem::rename(pending, manifest, error);
    // Syncing the folder makes the rename itself durable. If only this step fails, the call throws
    // although the new manifest is already in place.
    if (error || !syncFolder(manifest.parent_path()))
        throw std::runtime_error("녹음 상태를 확정하지 못했습니다.");
}

channels::EncodableMap readCaptureManifest(const std::filesystem::path &capturePath)
{
    const std::filesystem::path manifest = manifestPathOf(capturePath);
    // The capture path must already be absolute and canonical: a relative spelling of an existing
    // manifest differs from its resolved form and is refused like a link.
    if (std::filesystem::weakly_canonical(manifest) != manifest)
        invalidManifest();
    // For a missing manifest this overload throws filesystem_error, so that case never reaches the
    // open below.
    if (std::filesystem::file_size(manifest) > kLargestManifest)
        invalidManifest();

    UniqueFd file = openForReading(manifest);
    if (!file)
        throw std::runtime_error("녹음 상태 파일을 열지 못했습니다.");
    // One byte more than allowed, so a file that grew since its size was taken is still caught.
    QByteArray bytes(qsizetype(kLargestManifest + 1), Qt::Uninitialized);
    const long long got = readFully(file.get(), bytes.data(), std::size_t(bytes.size()));
    if (got < 0)
        throw std::runtime_error("녹음 상태 파일을 열지 못했습니다.");
    if (std::uintmax_t(got) > kLargestManifest)
        invalidManifest();
    // Cuts off the uninitialised rest of the buffer before the parser sees it.
    bytes.truncate(qsizetype(got));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw AudioError(AudioErrorCode::IoError,
            audioErrorMessage(parseError.errorString().toStdString(), std::uint32_t(parseError.error)));
    if (!document.isObject())
        invalidManifest();
    try {
        return *jsonToEncodable(document.object()).getIf<channels::EncodableMap>();
    } catch (const std::out_of_range &) {
        invalidManifest();
    }
}

} // namespace tavoni
