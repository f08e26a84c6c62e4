/*
 * Judges a file by its path text alone, without touching the disk; the PDF test compares the
 * extension already lower-cased.
 */
#include "app/services/upload/supported_formats.h"

namespace tavoni {

QString SupportedFormats::extensionOf(const QString &path)
{
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return QString();
    return name.mid(dot + 1).toLower();
}

bool SupportedFormats::isPdf(const QString &path)
{
    return extensionOf(path) == QLatin1String("pdf");
}

} // namespace tavoni
