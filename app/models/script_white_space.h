#pragma once

#include <QChar>
#include <QString>

namespace tavoni {

/// The white space a transcript may put between words: the class "\s" of the regular expressions that produce
/// scripts (tabs and line breaks, spaces of every width, the ideographic space and the byte-order mark).
inline bool isScriptWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0009 && u <= 0x000D) || u == 0x0020 || u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A)
        || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

} // namespace tavoni
