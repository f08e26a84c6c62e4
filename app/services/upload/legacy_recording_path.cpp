#include "app/services/upload/legacy_recording_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni {

namespace {

// Where the older installation kept its files: a fixed prefix, the installation's UUID, then its documents folder.
// Letter case counts, as it did on that file system.
const QRegularExpression &oldRootPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^/(?:private/)?var/mobile/Containers/Data/Application/"
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}/Documents/(recordings/.+)$"));
    return pattern;
}

[[noreturn]] void refuse(const char *message)
{
    throw LegacyRecordingPathError(QString::fromUtf8(message));
}

std::system_error systemError(int code, const QString &what, const QString &path)
{
    return std::system_error(code, std::generic_category(), (what + QLatin1Char(' ') + path).toStdString());
}

/// The path with every link resolvedIfPresent; none when something on the way is missing, any other failure thrown.
std::optional<QString> resolvedIfPresent(const QString &path)
{
    char buffer[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), buffer))
        return QFile::decodeName(buffer);
    if (errno == ENOENT)
        return std::nullopt;
    throw systemError(errno, QStringLiteral("resolve"), path);
}

bool isInside(const QString &path, const QString &folder)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

} // namespace

QString resolveLegacyRecordingPath(const QString &storedPath, const QString &documentsRoot)
{
    const QRegularExpressionMatch match = oldRootPattern().match(storedPath);
    if (!match.hasMatch())
        return storedPath;
    const QString relative = match.captured(1);
    for (const QString &segment : relative.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            refuse("옛 녹음 상대 경로를 확인할 수 없습니다.");
    }
    const QString documents = QDir::cleanPath(documentsRoot);
    const QString recordings = documents + QStringLiteral("/recordings");
    const QString rebased = QDir::cleanPath(documents + QLatin1Char('/') + relative);
    if (!isInside(rebased, recordings))
        refuse("옛 녹음 경로가 보관 영역 밖입니다.");

    const std::optional<QString> documentsReal = resolvedIfPresent(documents);
    const std::optional<QString> recordingsReal = documentsReal ? resolvedIfPresent(recordings) : std::nullopt;
    // Nothing can be there yet: the path is as good as any this device would make.
    if (!recordingsReal)
        return rebased;
    if (!isInside(*recordingsReal, *documentsReal))
        refuse("녹음 보관 폴더가 외부를 가리킵니다.");

    if (const std::optional<QString> parentReal = resolvedIfPresent(QFileInfo(rebased).path())) {
        if (*parentReal != *recordingsReal && !isInside(*parentReal, *recordingsReal))
            refuse("녹음 폴더가 외부를 가리킵니다.");
    }

    struct stat status;
    const QByteArray encoded = QFile::encodeName(rebased);
    if (::lstat(encoded.constData(), &status) != 0) {
        if (errno != ENOENT)
            throw systemError(errno, QStringLiteral("lstat"), rebased);
        // Absent a moment ago; a file that opens now appeared meanwhile and was not checked.
        const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                return rebased;
            throw systemError(errno, QStringLiteral("open"), rebased);
        }
        ::close(fd);
        refuse("녹음 경로 확인 중 파일 상태가 바뀌었습니다.");
    }
    if (S_ISREG(status.st_mode)) {
        const std::optional<QString> fileReal = resolvedIfPresent(rebased);
        if (fileReal && isInside(*fileReal, *recordingsReal))
            return rebased;
    }
    refuse("녹음 파일의 실제 보관 위치를 확인할 수 없습니다.");
}

} // namespace tavoni
