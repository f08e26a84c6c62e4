#pragma once

#include "platform/embedding/app_context.h"

#include <QString>

#include <variant>

namespace tavoni::host {

/// Why the app could not be loaded, in words for the person starting the program.
struct AppLoadError
{
    QString message;
};

/// Loads libapp.so from `dataFolder` and finds its entry point. The library stays loaded for the life of the
/// process (its QML types and objects live that long).
std::variant<TavoniAppMainFn, AppLoadError> loadApp(const QString &dataFolder);

/// The folder "data" beside the running executable.
QString dataFolderBesideExecutable();

} // namespace tavoni::host
