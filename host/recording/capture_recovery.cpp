#include "host/recording/capture_recovery.h"

#include "host/recording/adts_frames.h"
#include "host/recording/capture_folder.h"
#include "host/recording/durable_file.h"
#include "host/recording/recovered_audio_check.h"
#include "platform/log/log.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavoni {

namespace {

constexpr std::size_t kBlock = 65'536;

/// A stretch of the capture that goes into the salvage.
struct Piece
{
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};

/// The salvage as the capture's pieces make it, read at offsets of the salvage.
class SalvageSource
{
public:
    SalvageSource(int captureFd, std::vector<Piece> pieces)
        : m_fd(captureFd)
        , m_pieces(std::move(pieces))
    {
    }

    std::uint64_t size() const
    {
        std::uint64_t total = 0;
        for (const Piece &piece : m_pieces)
            total += piece.bytes;
        return total;
    }

    /// Exactly `size` bytes at `at`; false when the capture reads short or fails.
    bool read(std::uint64_t at, std::uint8_t *out, std::size_t size) const
    {
        for (const Piece &piece : m_pieces) {
            if (size == 0)
                break;
            if (at >= piece.bytes) {
                at -= piece.bytes;
                continue;
            }
            const std::size_t take = std::size_t(std::min<std::uint64_t>(size, piece.bytes - at));
            if (readFullyAt(m_fd, piece.offset + at, out, take) != static_cast<long long>(take))
                return false;
            out += take;
            size -= take;
            at = 0;
        }
        return size == 0;
    }

    /// Calls `found` with the offset in the salvage of each frame's start up to `last`, in order, until it
    /// returns true; false when it never does, or the capture reads short or no longer holds the frames scanned.
    bool anyFrameStart(std::uint64_t last, const std::function<bool(std::uint64_t)> &found) const
    {
        std::uint64_t salvageOffset = 0;
        for (const Piece &piece : m_pieces) {
            // A piece is frames back to back, each header giving the length of its frame.
            for (std::uint64_t at = 0; at < piece.bytes;) {
                if (salvageOffset + at > last)
                    return false;
                if (found(salvageOffset + at))
                    return true;
                std::uint8_t h[kAdtsHeaderSize];
                if (readFullyAt(m_fd, piece.offset + at, h, sizeof h) != static_cast<long long>(sizeof h))
                    return false;
                const std::uint64_t length
                    = std::uint64_t(h[3] & 0x03) * 2048 + std::uint64_t(h[4]) * 8 + std::uint64_t(h[5]) / 32;
                if (length <= kAdtsHeaderSize)
                    return false;
                at += length;
            }
            salvageOffset += piece.bytes;
        }
        return false;
    }

    /// The source cut to `bytes` bytes from `from`, both offsets of the salvage.
    SalvageSource slice(std::uint64_t from, std::uint64_t bytes) const
    {
        std::vector<Piece> kept;
        for (const Piece &piece : m_pieces) {
            if (bytes == 0)
                break;
            if (from >= piece.bytes) {
                from -= piece.bytes;
                continue;
            }
            const std::uint64_t take = std::min(bytes, piece.bytes - from);
            kept.push_back({ piece.offset + from, take });
            bytes -= take;
            from = 0;
        }
        return { m_fd, std::move(kept) };
    }

private:
    int m_fd;
    std::vector<Piece> m_pieces;
};

AdtsScan scanFile(int fd)
{
    return scanAdtsFrames(
        [fd](std::uint64_t offset, std::uint8_t *out, std::size_t size) { return readFullyAt(fd, offset, out, size); });
}

/// True when the `size` bytes of `copy` equal those of `source` from `from` on. The first comparison is short, so
/// trying every frame start of a long capture stays cheap.
bool sameBytes(int copy, const SalvageSource &source, std::uint64_t from, std::uint64_t size)
{
    std::vector<std::uint8_t> original(kBlock);
    std::vector<std::uint8_t> candidate(kBlock);
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(size - at, at == 0 ? 4096 : kBlock));
        if (!source.read(from + at, original.data(), want)
            || readFullyAt(copy, at, candidate.data(), want) != static_cast<long long>(want)
            || !std::equal(original.begin(), original.begin() + std::ptrdiff_t(want), candidate.begin()))
            return false;
        at += want;
    }
    return true;
}

/// The frames of an earlier salvage when it holds whole frames only and is a stretch of `source` that starts at
/// a frame, as a salvage that stepped back to what plays is; none otherwise. Keeping such a salvage never changes
/// a file the app may already hold.
std::optional<AdtsScan> earlierSalvage(const std::filesystem::path &salvaged, const SalvageSource &source)
{
    if (std::filesystem::weakly_canonical(salvaged) != salvaged)
        return std::nullopt;
    UniqueFd copy = openForReading(salvaged);
    if (!copy)
        return std::nullopt;
    AdtsScan own;
    try {
        own = scanFile(copy.get());
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
    const std::uint64_t size = own.validBytes;
    if (own.runs.size() != 1 || own.leftOutBytes() != 0 || size > source.size())
        return std::nullopt;
    // Nearly always the very start; a salvage without its first frames is found a frame further on.
    const bool same = source.anyFrameStart(
        source.size() - size, [&](std::uint64_t from) { return sameBytes(copy.get(), source, from, size); });
    return same ? std::optional<AdtsScan>(own) : std::nullopt;
}

void writeSalvage(const SalvageSource &source, const std::filesystem::path &part)
{
    const std::filesystem::file_status partStatus = std::filesystem::symlink_status(part);
    if (std::filesystem::is_symlink(partStatus))
        throw std::runtime_error("회수 임시 경로가 올바르지 않습니다.");
    if (std::filesystem::exists(partStatus))
        std::filesystem::remove(part);
    UniqueFd file = createExclusiveFile(part);
    if (!file)
        throw std::runtime_error("회수 파일 생성 실패");
    const auto storageFailure = [] { throw std::runtime_error("녹음 회수 중 저장 공간 오류입니다."); };
    std::vector<std::uint8_t> block(kBlock);
    const std::uint64_t size = source.size();
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(size - at, kBlock));
        if (!source.read(at, block.data(), want) || !writeAll(file.get(), block.data(), want))
            storageFailure();
        at += want;
    }
    if (::fsync(file.get()) != 0 || !file.close())
        storageFailure();
}

/// Milliseconds that `leftOut` bytes would hold at the rate of the salvaged audio, rounded.
std::uint64_t leftOutMs(std::uint64_t leftOut, const CaptureRecovery &recovery)
{
    if (recovery.validBytes == 0)
        return 0;
    using Wide = unsigned __int128;
    const Wide divisor = Wide(recovery.validBytes) * 44'100;
    return std::uint64_t((Wide(leftOut) * recovery.frames * 1'024'000 + divisor / 2) / divisor);
}

/// True when every byte of the capture belongs to its one run of frames from the start: nothing to leave out.
bool isWholeCapture(const AdtsScan &scan, int captureFd)
{
    struct stat info
    {
    };
    return scan.runs.size() == 1 && scan.runs.front().offset == 0 && scan.leftOutBytes() == 0
        && ::fstat(captureFd, &info) == 0 && std::uint64_t(info.st_size) == scan.validBytes;
}

/// The decode check of a salvage, run on the capture itself; a capture that fails it is salvaged instead.
bool playsAsItIs(const std::filesystem::path &capturePath, std::uint64_t durationMs)
{
    try {
        verifyRecoveredAudio(capturePath, durationMs);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

CaptureRecovery recoverCapture(const std::filesystem::path &capturePath)
{
    // Never through a link: the salvage must be a copy of this asset's own capture.
    UniqueFd capture = openForReading(capturePath);
    if (!capture)
        throw std::runtime_error("녹음 원본을 열 수 없습니다.");
    const AdtsScan scan = scanFile(capture.get());
    std::vector<Piece> pieces;
    for (const AdtsRun &run : scan.runs)
        pieces.push_back({ run.offset, run.bytes });
    const SalvageSource source(capture.get(), std::move(pieces));

    CaptureRecovery recovery;
    const std::filesystem::path salvaged = recoveredPathOf(capturePath);
    const auto keep = [&](std::uint64_t bytes, std::uint64_t frames) {
        recovery.validBytes = bytes;
        recovery.frames = frames;
        recovery.durationMs = adtsDurationMs(frames);
    };
    if (!std::filesystem::exists(salvaged) && isWholeCapture(scan, capture.get())
        && playsAsItIs(capturePath, adtsDurationMs(scan.frames))) {
        // A second copy of a capture that plays as it is would only keep the recording twice.
        keep(scan.validBytes, scan.frames);
        return recovery;
    }
    recovery.recoveredPath = salvaged;
    if (std::filesystem::exists(salvaged)) {
        // Made by an earlier recovery of this session: only that copy is acceptable, and it is never replaced,
        // so a salvaged file the app may already hold cannot change under it.
        const std::optional<AdtsScan> earlier = earlierSalvage(salvaged, source);
        if (!earlier)
            throw std::runtime_error("기존 회수 파일이 원본과 일치하지 않습니다.");
        keep(earlier->validBytes, earlier->frames);
        verifyRecoveredAudio(salvaged, recovery.durationMs);
    } else {
        const std::filesystem::path part = recoveredPartPathOf(capturePath);
        writeSalvage(source, part);
        keep(scan.validBytes, scan.frames);
        try {
            verifyRecoveredAudio(part, recovery.durationMs);
        } catch (const std::exception &) {
            // Frames with valid headers that a decoder refuses: keep what plays rather than nothing.
            const PlayableFrames playable = findPlayableFrames(part);
            if (playable.frames == 0 || playable.frames == scan.frames)
                throw;
            writeSalvage(source.slice(playable.offset, playable.bytes), part);
            keep(playable.bytes, playable.frames);
            verifyRecoveredAudio(part, recovery.durationMs);
        }
        std::error_code error;
        std::filesystem::rename(part, salvaged, error);
        if (error || !syncFolder(salvaged.parent_path()))
            throw std::runtime_error("회수 파일 확정 실패");
    }

    recovery.leftOutBytes = scan.dataBytes - recovery.validBytes;
    recovery.leftOutMs = leftOutMs(recovery.leftOutBytes, recovery);
    if (recovery.leftOutBytes > 0) {
        log::write(QStringLiteral("[CaptureRecovery] 녹음 %1바이트 중 %2바이트(약 %3ms)를 회수에서 제외했습니다: "
                                  "%4프레임, 구간 %5개")
                       .arg(scan.dataBytes)
                       .arg(recovery.leftOutBytes)
                       .arg(recovery.leftOutMs)
                       .arg(recovery.frames)
                       .arg(scan.runs.size()));
    }
    return recovery;
}

void putRecovery(channels::EncodableMap &snapshot, const CaptureRecovery &recovery)
{
    const auto put = [&](const char *key, channels::EncodableValue value) {
        snapshot[channels::EncodableValue(key)] = std::move(value);
    };
    put("recoveryPath",
        recovery.recoveredPath.empty() ? channels::EncodableValue()
                                       : channels::EncodableValue(QFile::decodeName(recovery.recoveredPath.c_str())));
    put("validBytes", std::int64_t(recovery.validBytes));
    put("durationMs", std::int64_t(recovery.durationMs));
    put("durationSeconds", std::int64_t(recovery.durationMs / 1000));
    put("leftOutBytes", std::int64_t(recovery.leftOutBytes));
    put("leftOutMs", std::int64_t(recovery.leftOutMs));
}

} // namespace tavoni
