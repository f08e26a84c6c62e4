/*
 * Loads libapp.so from a data folder and returns its entry point, or an error text telling which
 * step failed: finding the file, loading it or resolving the symbol.
 */
#include "host/app_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace tavoni::host {

std::variant<TavoniAppMainFn, AppLoadError> loadApp(const QString &dataFolder)
{
    const QString path = QDir(dataFolder).filePath(QStringLiteral("libapp.so"));
    if (!QFileInfo::exists(path))
        return AppLoadError { QStringLiteral("the app library is missing: %1").arg(path) };

    // Never unloaded: unloading would pull code from under live QML objects at exit.
    QLibrary library(path);
    // Set before load(), because the hints take effect when the library is opened.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return AppLoadError { QStringLiteral("the app library cannot be loaded: %1").arg(library.errorString()) };
    // The cast is unchecked: the exported symbol must really have the signature TavoniAppMainFn
    // describes.
    auto entry = reinterpret_cast<TavoniAppMainFn>(library.resolve(kTavoniAppEntryPoint));
    if (!entry)
        return AppLoadError {
            QStringLiteral("the app library has no entry point %1: %2").arg(QLatin1String(kTavoniAppEntryPoint), path)
        };
    return entry;
}

QString dataFolderBesideExecutable()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

} // namespace tavoni::host
