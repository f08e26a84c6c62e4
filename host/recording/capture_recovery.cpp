#include "host/recording/capture_recovery.h"

#include "host/recording/adts_frames.h"
#include "host/recording/capture_folder.h"
#include "host/recording/durable_file.h"
#include "host/recording/recovered_audio_check.h"
#include "platform/log/log.h"

#include <QString>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace tavoni {

namespace {

constexpr std::size_t kBlock = 65'536;

/// Serves small reads from 64 KiB reads of the file.
class BufferedReader
{
public:
    explicit BufferedReader(int fd)
        : m_fd(fd)
        , m_buffer(kBlock)
    {
    }

    long long read(std::uint8_t *out, std::size_t size)
    {
        std::size_t done = 0;
        while (done < size) {
            if (m_at == m_end) {
                const long long got = readFully(m_fd, m_buffer.data(), m_buffer.size());
                if (got < 0)
                    return -1;
                if (got == 0)
                    break;
                m_at = 0;
                m_end = std::size_t(got);
            }
            const std::size_t take = std::min(size - done, m_end - m_at);
            std::copy_n(m_buffer.data() + m_at, take, out + done);
            m_at += take;
            done += take;
        }
        return static_cast<long long>(done);
    }

private:
    int m_fd;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};

/// True when `salvaged` holds exactly the first `validBytes` bytes of the capture.
bool sameSalvage(int captureFd, const std::filesystem::path &salvaged, std::uint64_t validBytes)
{
    if (std::filesystem::weakly_canonical(salvaged) != salvaged)
        return false;
    if (std::filesystem::file_size(salvaged) != validBytes)
        return false;
    UniqueFd copy = openForReading(salvaged);
    if (!copy || ::lseek(captureFd, 0, SEEK_SET) != 0)
        return false;
    std::vector<std::uint8_t> original(kBlock);
    std::vector<std::uint8_t> candidate(kBlock);
    for (std::uint64_t left = validBytes; left > 0;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, kBlock));
        if (readFully(captureFd, original.data(), want) != static_cast<long long>(want)
            || readFully(copy.get(), candidate.data(), want) != static_cast<long long>(want)
            || !std::equal(original.begin(), original.begin() + std::ptrdiff_t(want), candidate.begin()))
            return false;
        left -= want;
    }
    return true;
}

void writeSalvage(int captureFd, const std::filesystem::path &part, std::uint64_t validBytes)
{
    UniqueFd file = createExclusiveFile(part);
    if (!file)
        throw std::runtime_error("회수 파일 생성 실패");
    const auto storageFailure = [] { throw std::runtime_error("녹음 회수 중 저장 공간 오류입니다."); };
    if (::lseek(captureFd, 0, SEEK_SET) != 0)
        storageFailure();
    std::vector<std::uint8_t> block(kBlock);
    for (std::uint64_t left = validBytes; left > 0;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, kBlock));
        if (readFully(captureFd, block.data(), want) != static_cast<long long>(want)
            || !writeAll(file.get(), block.data(), want))
            storageFailure();
        left -= want;
    }
    if (::fsync(file.get()) != 0 || !file.close())
        storageFailure();
}

} // namespace

CaptureRecovery recoverCapture(const std::filesystem::path &capturePath)
{
    // Never through a link: the salvage must be a copy of this asset's own capture.
    UniqueFd capture = openForReading(capturePath);
    if (!capture)
        throw std::runtime_error("녹음 원본을 열 수 없습니다.");
    BufferedReader reader(capture.get());
    const AdtsScan scan = scanAdtsFrames([&](std::uint8_t *out, std::size_t size) { return reader.read(out, size); });

    CaptureRecovery recovery;
    recovery.validBytes = scan.validBytes;
    recovery.frames = scan.frames;
    recovery.durationMs = adtsDurationMs(scan.frames);
    recovery.recoveredPath = recoveredPathOf(capturePath);
    recovery.damagedAt = scan.damagedAt;
    if (scan.damagedAt) {
        // Kept apart from a plain cut-off end: damage means bytes of the capture were left behind.
        std::error_code ignored;
        log::write(
            QStringLiteral("[CaptureRecovery] 손상된 프레임에서 회수를 멈췄습니다: %1바이트 중 %2바이트, %3프레임")
                .arg(std::filesystem::file_size(capturePath, ignored))
                .arg(scan.validBytes)
                .arg(scan.frames));
    }

    const std::filesystem::path &salvaged = recovery.recoveredPath;
    if (std::filesystem::exists(salvaged)) {
        // Made by an earlier recovery of this session: only that same copy is acceptable, and it is never
        // replaced, so a salvaged file the app may already hold cannot change under it.
        if (!sameSalvage(capture.get(), salvaged, scan.validBytes))
            throw std::runtime_error("기존 회수 파일이 원본과 일치하지 않습니다.");
        verifyRecoveredAudio(salvaged, recovery.durationMs);
        return recovery;
    }

    const std::filesystem::path part = recoveredPartPathOf(capturePath);
    const std::filesystem::file_status partStatus = std::filesystem::symlink_status(part);
    if (std::filesystem::is_symlink(partStatus))
        throw std::runtime_error("회수 임시 경로가 올바르지 않습니다.");
    if (std::filesystem::exists(partStatus))
        std::filesystem::remove(part);
    writeSalvage(capture.get(), part, scan.validBytes);
    verifyRecoveredAudio(part, recovery.durationMs);
    std::error_code error;
    std::filesystem::rename(part, salvaged, error);
    if (error || !syncFolder(salvaged.parent_path()))
        throw std::runtime_error("회수 파일 확정 실패");
    return recovery;
}

} // namespace tavoni
