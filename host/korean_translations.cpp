#include "host/korean_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <cstring>

namespace tavoni::host {

QString DialogLabelTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || !sourceText || std::strcmp(context, "FileDialog") != 0)
        return {};
    if (std::strcmp(sourceText, "File name") == 0)
        return QStringLiteral("파일 이름");
    if (std::strcmp(sourceText, "Filter") == 0)
        return QStringLiteral("파일 형식");
    return {};
}

KoreanTranslations::KoreanTranslations()
{
    // The app speaks Korean whatever the desktop's language, so the catalogue is named, not found by locale.
    m_catalogueLoaded = m_catalogue.load(QStringLiteral("qt_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_catalogueLoaded)
        QCoreApplication::installTranslator(&m_catalogue);
    // The translator installed last is asked first, so the app's labels stand over Qt's.
    QCoreApplication::installTranslator(&m_labels);
}

KoreanTranslations::~KoreanTranslations()
{
    QCoreApplication::removeTranslator(&m_labels);
    if (m_catalogueLoaded)
        QCoreApplication::removeTranslator(&m_catalogue);
}

} // namespace tavoni::host
