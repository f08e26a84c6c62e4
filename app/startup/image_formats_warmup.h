#pragma once

namespace tavoni {

/// Loads Qt's image format plugins on a pool thread. The first image Qt Quick loads asks for every format there is,
/// which loads each plugin and the libraries behind it (tiff, webp, mng, ...) on the UI thread, in the way of the
/// first screen; done here first, that image finds them loaded.
void warmImageFormats();

} // namespace tavoni
