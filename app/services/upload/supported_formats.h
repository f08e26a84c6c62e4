#pragma once

#include <QString>

namespace tavoni {

/// Which files the app takes in, told by their names alone.
class SupportedFormats
{
public:
    /// The lower-case text after the last dot of the file name (backslashes count as folder separators); empty
    /// when the name has no dot or ends in one.
    static QString extensionOf(const QString &path);
    /// A PDF by its extension, in any letter case.
    static bool isPdf(const QString &path);
};

} // namespace tavoni
