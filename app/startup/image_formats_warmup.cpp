#include "app/startup/image_formats_warmup.h"

#include <QImageReader>
#include <QThreadPool>

namespace tavoni {

void warmImageFormats()
{
    // The plugin loader is shared and locked, and hands the plugins to the main thread, so the UI thread's own ask
    // waits at most for the plugin being loaded.
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });
}

} // namespace tavoni
