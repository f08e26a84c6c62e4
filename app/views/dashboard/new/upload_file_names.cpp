/*
 * Judges a file by its name alone: whether it can start a lecture and which title it offers.
 */
#include "app/views/dashboard/new/upload_file_names.h"

#include <QRegularExpression>

namespace tavoni {

const QString unsupportedMediaFileMessage
    = QStringLiteral("지원하지 않는 형식이에요. 오디오: mp3·wav·m4a·aac·flac·ogg·wma / 동영상: mp4·mov");

const QStringList &mediaUploadExtensions()
{
    static const QStringList extensions { QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"),
        QStringLiteral("aac"), QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("wma"),
        QStringLiteral("mp4"), QStringLiteral("mov") };
    return extensions;
}

bool isSupportedMediaFileName(const QString &fileName)
{
    // "Talk.MP3" gives "mp3" and passes, while "talk." gives an empty text, which is not in the
    // list.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return mediaUploadExtensions().contains(fileName.mid(dot + 1).toLower());
}

QString titleFromFileName(const QString &fileName)
{
    // At least one character must follow the dot, so "talk." keeps its dot.
    static const QRegularExpression lastExtension(QStringLiteral("\\.[^.]+$"));
    return QString(fileName).remove(lastExtension);
}

} // namespace tavoni
