#pragma once

namespace tavoni {

/// Loads on a pool thread what the first screen would otherwise make the UI thread wait for: Qt's image format
/// plugins, which the first image Qt Quick loads asks for all at once (each with the libraries behind it: tiff,
/// webp, mng, ...), and the Qt libraries behind the QML modules the first screens import, whose relocation is most
/// of what importing them costs. What the screen asks for later is then already there.
void warmStartupLibraries();

} // namespace tavoni
