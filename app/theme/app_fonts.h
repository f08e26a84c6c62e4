#pragma once

#include <QString>
#include <QStringList>

namespace tavoni {

/// The app's three fonts: the text font every style uses, the word mark's font and the icon font.
///
/// They are registered from the folder the build fills beside the app library ("assets/fonts/text", "wordmark",
/// "icons"); the icon font also from the system's copy. The families are the names the font database reports for
/// the loaded files. A font that cannot be loaded never stops the app: the text falls back to the Korean system
/// font, the word mark to the text font, and the loss is logged. The text family is also the application's default
/// font, for text that names none.
class AppFonts
{
public:
    /// Registers the fonts once per process; later calls return at once. Without a GUI application (pure tests)
    /// nothing is registered and the fallbacks answer.
    static void ensureRegistered();
    /// Registers from `root` (holding the three subfolders) and the given extra icon folders; for tests and for
    /// `ensureRegistered`. Replaces what an earlier registration found.
    static void registerFrom(const QString &root, const QStringList &extraIconFolders = {});

    /// The family of every text style.
    static QString textFamily();
    /// The family of the word mark.
    static QString wordMarkFamily();
    /// The family of the icon font; empty when no icon font could be loaded.
    static QString iconFamily();
    /// True when the text font itself (not a fallback) is in use.
    static bool textFontLoaded();

    /// Where the build puts the fonts: "assets/fonts" beside the app library.
    static QString bundledFolder();
};

} // namespace tavoni
