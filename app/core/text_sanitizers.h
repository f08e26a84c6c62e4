#pragma once

#include <QString>
#include <QVariant>

namespace tavoni {

// Server texts may carry halves of surrogate pairs (a JSON "\ud800" escape decodes to one); text layout and JSON
// encoding both break on them, so they are dropped where server text comes in.

/// `text` itself when every surrogate is paired; otherwise a copy without the unpaired halves.
QString stripLoneSurrogates(const QString &text);

/// Texts anywhere in a decoded JSON `value` without unpaired surrogates. Lists and maps are rebuilt only when something
/// in them changed; map keys are left as they are.
QVariant sanitizeDecodedJson(const QVariant &value);

} // namespace tavoni
