#include "app/startup/startup_warmup.h"

#include <QImageReader>
#include <QThreadPool>

#include <dlfcn.h>

namespace tavoni {

namespace {

// Behind the layouts, the graphical effects (their shader tools), and the controls of the stack view, cards and
// dialogs the login screen and the dashboard are made of.
constexpr const char *qmlModuleLibraries[] {
    "libQt6QuickLayouts.so.6",
    "libQt6ShaderTools.so.6",
    "libQt6QuickTemplates2.so.6",
    "libQt6QuickControls2.so.6",
    "libQt6QuickControls2Impl.so.6",
};

} // namespace

void warmStartupLibraries()
{
    // The plugin loader is shared and locked and hands its plugins to the main thread, and the dynamic loader
    // serialises loads of one library: a load the UI thread asks for meanwhile waits at most for the one under way.
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });
    QThreadPool::globalInstance()->start([] {
        // Kept loaded for the run, as Qt keeps them once the modules are imported; one missing is no harm.
        for (const char *library : qmlModuleLibraries)
            dlopen(library, RTLD_LAZY);
    });
}

} // namespace tavoni
