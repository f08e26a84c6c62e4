/*
 * Sorts files by the extension in their path, without opening them, and words the refusal of an
 * oversized PDF. The PDF test first cuts out the file name, while the video test searches the
 * whole path.
 */
#include "app/core/supported_formats.h"

namespace tavoni {

const QStringList &SupportedFormats::mediaExtensions()
{
    static const QStringList extensions { QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"),
        QStringLiteral("aac"), QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("wma"),
        QStringLiteral("mp4"), QStringLiteral("mov") };
    return extensions;
}

const QStringList &SupportedFormats::extractableVideoExtensions()
{
    static const QStringList extensions { QStringLiteral("mp4"), QStringLiteral("mov") };
    return extensions;
}

QString SupportedFormats::extensionOf(const QString &path)
{
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "notes." has nothing after its dot and so no extension, while ".pdf" yields "pdf".
    if (dot < 0 || dot == name.size() - 1)
        return QString();
    return name.mid(dot + 1).toLower();
}

bool SupportedFormats::isPdf(const QString &path)
{
    return extensionOf(path) == QLatin1String("pdf");
}

bool SupportedFormats::isExtractableVideo(const QString &path)
{
    // For "/clips.mp4/take" the text after the last dot is "mp4/take", which matches no entry.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return extractableVideoExtensions().contains(path.mid(dot + 1).toLower());
}

QString SupportedFormats::pdfTooManyPagesMessage(std::int64_t pageCount)
{
    return withThousandsSeparators(pageCount) + QStringLiteral("쪽 PDF예요. 한 번에 ")
        + withThousandsSeparators(pdfPageLimit) + QStringLiteral("쪽까지 올릴 수 있어요. 나눠서 올려주세요.");
}

QString withThousandsSeparators(std::int64_t value)
{
    QString digits = QString::number(value);
    // Skipping the sign keeps "-123" from becoming "-,123". For 1234567 the commas go in at 4 and
    // then at 1, giving "1,234,567".
    const qsizetype first = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype at = digits.size() - 3; at > first; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

} // namespace tavoni
