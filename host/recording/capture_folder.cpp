/*
 * Names the files that sit beside a capture and checks that a channel call points at the one path
 * its asset may use. resolveCapturePath validates the IDs first, builds the expected path from
 * recordingRootFolder and the asset ID, then holds the caller's path against it.
 * makeSourceLocation expresses such a path relative to the same root.
 */
#include "host/recording/capture_folder.h"

#include "host/recording/audio_error.h"
#include "platform/paths/app_paths.h"
#include "platform/paths/private_files.h"

#include <QFile>

#include <cerrno>
#include <stdexcept>

namespace tavoni {

namespace {

constexpr qsizetype kLongestId = 128;

std::filesystem::path withSuffix(const std::filesystem::path &capturePath, const char *suffix)
{
    std::filesystem::path path = capturePath;
    // Appends text without a separator, so capture.aac becomes capture.aac.capture.json in the
    // same folder rather than a child of it.
    path += suffix;
    return path;
}

bool isIdentifier(const channels::EncodableValue &value)
{
    const QString *text = value.getIf<QString>();
    if (!text || text->isEmpty() || text->size() > kLongestId)
        return false;
    // Dots and slashes are refused, so an ID such as .. or a/b cannot add or climb a folder level
    // when it becomes part of a path.
    for (const QChar c : *text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

std::filesystem::path toPath(const QString &text)
{
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace

std::filesystem::path manifestPathOf(const std::filesystem::path &capturePath)
{
    return withSuffix(capturePath, ".capture.json");
}

std::filesystem::path pendingManifestPathOf(const std::filesystem::path &capturePath)
{
    return withSuffix(capturePath, ".capture.json.pending");
}

std::filesystem::path recoveredPathOf(const std::filesystem::path &capturePath)
{
    return withSuffix(capturePath, ".recovered.aac");
}

std::filesystem::path recoveredPartPathOf(const std::filesystem::path &capturePath)
{
    return withSuffix(capturePath, ".recovered.aac.part");
}

std::filesystem::path recordingRootFolder()
{
    const QString root = paths::dataRoot();
    // Cleared so that a stale errno is not reported; a failure that sets none, such as an empty
    // root, counts as ENOTDIR.
    errno = 0;
    if (root.isEmpty() || !paths::ensureDir(root)) {
        const int err = errno != 0 ? errno : ENOTDIR;
        throwAudioErrno(err, "녹음 보관 폴더 조회 실패");
    }
    return std::filesystem::weakly_canonical(toPath(root));
}

std::filesystem::path resolveCapturePath(const channels::EncodableValue &arguments)
{
    const channels::EncodableValue &assetId = arguments[u"assetId"];
    for (const char16_t *key : { u"assetId", u"sessionId", u"ownerUserId" }) {
        if (!isIdentifier(arguments[key]))
            throw std::runtime_error("녹음 계정·세션·원본 ID가 올바르지 않습니다.");
    }
    const std::filesystem::path filePath = toPath(arguments.stringAt(u"filePath"));
    const std::filesystem::path expected
        = recordingRootFolder() / "audio_assets" / toPath(*assetId.getIf<QString>()) / "capture.aac";

    // Exact comparisons: names that differ only in letter case are different files here.
    const auto refuse = [] { throw std::runtime_error("앱 원본 보관소의 녹음 경로가 아닙니다."); };
    if (!filePath.is_absolute())
        refuse();
    if (filePath.lexically_normal() != expected)
        refuse();
    std::error_code error;
    // The check above only edits text; this one consults the disk. The capture need not exist yet,
    // because weakly_canonical accepts a missing tail, and a lookup error becomes a refusal
    // instead of a filesystem_error.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(filePath, error);
    if (error || resolved != expected)
        refuse();
    return expected;
}

channels::EncodableMap makeSourceLocation(const std::filesystem::path &capturePath)
{
    // Computed from the text alone, so capturePath must be spelled with the resolved root, as
    // resolveCapturePath returns it.
    const std::filesystem::path relative = capturePath.lexically_relative(recordingRootFolder());
    channels::EncodableMap location;
    location[QStringLiteral("root")] = QStringLiteral("documents");
    location[QStringLiteral("relativePath")] = QString::fromStdString(relative.generic_string());
    return location;
}

} // namespace tavoni
