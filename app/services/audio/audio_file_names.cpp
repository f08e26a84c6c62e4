/*
 * Checks and normalises the pieces of audio file names by looking at the text alone, without
 * touching the disk. One ordered list of extensions serves both the media check and the ranking of
 * a name found beside a stem.
 */
#include "app/services/audio/audio_file_names.h"

#include <QFileInfo>

#include <algorithm>

namespace tavoni::audiofiles {

namespace {

constexpr int maxExtensionLetters = 10;

// Kept to ASCII by explicit ranges, because QChar's own letter test also accepts letters of other
// scripts.
bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

} // namespace

// The position in this list is the rank returned for a file name, so reordering it changes which
// extension ranks first.
const QStringList knownExtensions = { QStringLiteral(".m4a"), QStringLiteral(".mp3"), QStringLiteral(".wav"),
    QStringLiteral(".aac"), QStringLiteral(".flac"), QStringLiteral(".ogg"), QStringLiteral(".wma"),
    QStringLiteral(".mp4"), QStringLiteral(".mov"), QStringLiteral(".webm") };

bool isSafeSegment(const QString &taskId)
{
    if (taskId.isEmpty() || taskId == QLatin1String(".") || taskId == QLatin1String(".."))
        return false;
    for (const QChar c : taskId) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// At most one leading dot is dropped before the check: "mp3" and ".mp3" both give ".mp3", while
// "tar.gz" fails on its inner dot and gives the fallback.
QString fileExtension(const QString &extension)
{
    const QString letters = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    if (letters.isEmpty() || letters.size() > maxExtensionLetters
        || !std::all_of(letters.begin(), letters.end(), isAsciiLetterOrDigit))
        return fallbackExtension;
    return QLatin1Char('.') + letters;
}

bool isPreservableMedia(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() || knownExtensions.contains(QLatin1Char('.') + suffix, Qt::CaseInsensitive);
}

int knownExtensionRank(const QString &fileName, const QString &stem)
{
    // The dot must follow the stem directly: for stem "42", "42.MP3" gives 1, "421.mp3" gives -1,
    // and "42.1.mp3" also gives -1 because ".1.mp3" isn't listed.
    if (!fileName.startsWith(stem) || fileName.size() <= stem.size() || fileName.at(stem.size()) != QLatin1Char('.'))
        return -1;
    return int(knownExtensions.indexOf(fileName.mid(stem.size()).toLower()));
}

} // namespace tavoni::audiofiles
