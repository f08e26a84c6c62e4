#include "app/core/text/ecma_pattern.h"

namespace tavoni {

QRegularExpression ecmaPattern(const QString &form, EcmaLines lines)
{
    const QString space = QStringLiteral(
        u"[\\t-\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    const QString any = QStringLiteral(u"[^\\n\\r\\x{2028}\\x{2029}]");
    const bool each = lines == EcmaLines::each;
    // At the ends, or next to a line terminator: written as "not next to anything else".
    const QString start = each ? QStringLiteral(u"(?<![^\\n\\r\\x{2028}\\x{2029}])") : QStringLiteral(u"\\A");
    const QString end = each ? QStringLiteral(u"(?![^\\n\\r\\x{2028}\\x{2029}])") : QStringLiteral(u"\\z");
    // Each stand-in by name: QString::arg would hand the classes out by the order of the stand-ins present.
    QString pattern = form;
    pattern.replace(QStringLiteral("%1"), space)
        .replace(QStringLiteral("%2"), any)
        .replace(QStringLiteral("%3"), start)
        .replace(QStringLiteral("%4"), end);
    return QRegularExpression(pattern);
}

} // namespace tavoni
