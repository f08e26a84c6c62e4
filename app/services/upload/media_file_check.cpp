/*
 * Decides whether a media file may be taken in from its presence, its length and, for MP4-family
 * files, the chain of top-level box headers. The inspection goes from cheap to costly and stops at
 * the first problem; the throwing form turns every verdict but usable into an exception.
 */
#include "app/services/upload/media_file_check.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <limits>

namespace tavoni {

MediaFileInspection inspectMediaFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return { MediaFileVerdict::Missing, 0 };
    const std::int64_t length = info.size();
    if (length < 1)
        return { MediaFileVerdict::Empty, length };
    if (looksLikeUnfinalizedMp4(path))
        return { MediaFileVerdict::Unfinalized, length };
    return { MediaFileVerdict::Usable, length };
}

bool looksLikeUnfinalizedMp4(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::int64_t length = file.size();
    std::int64_t offset = 0;
    bool sawFileType = false;
    // Only headers are read and bodies are skipped by seeking. A 5-byte file gives a limit of -3,
    // so the loop never starts.
    while (offset <= length - 8) {
        if (!file.seek(offset))
            return false;
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        std::int64_t size = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        std::int64_t headerSize = 8;
        if (size == 1) {
            const QByteArray large = file.read(8);
            if (large.size() < 8)
                break;
            size = qFromBigEndian<qint64>(large.constData());
            headerSize = 16;
        } else if (size == 0) {
            size = length - offset;
        }
        if (type == "ftyp")
            sawFileType = true;
        else if (type == "moov")
            return false;
        // A size below its own header (a negative 64-bit one included) would walk in place or backwards.
        if (size < headerSize || size > std::numeric_limits<std::int64_t>::max() - offset)
            break;
        // A cut-off body carries the offset past the end: in a 1000-byte file with "ftyp" of 32
        // and "mdat" claiming 5000, the walk stops at 5032 and answers true.
        offset += size;
    }
    return sawFileType;
}

std::int64_t requireUsableMediaFile(const QString &path)
{
    const MediaFileInspection inspection = inspectMediaFile(path);
    if (inspection.verdict != MediaFileVerdict::Usable)
        throw UnusableMediaFileException(inspection.verdict);
    return inspection.sizeBytes;
}

} // namespace tavoni
