#pragma once

#include <QRegularExpression>
#include <QString>

namespace tavoni {

/// Whether "^" and "$" of a pattern stop at every line terminator or only at the ends of the input.
enum class EcmaLines { whole, each };

/// Builds a pattern of our text formats, which are written with ECMAScript's meaning of its classes, from `form`:
/// "%1" stands for "\s" (the white space of `ecma::isWhiteSpace`), "%2" for "." (anything but a line terminator),
/// "%3" for "^" and "%4" for "$". PCRE would read all four otherwise: its "\s" misses U+00A0 and U+FEFF, its "."
/// and its multi-line anchors know LF only, and its "$" also matches before a final LF.
QRegularExpression ecmaPattern(const QString &form, EcmaLines lines = EcmaLines::whole);

} // namespace tavoni
