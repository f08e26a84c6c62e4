#pragma once

#include <QString>
#include <QStringList>

namespace tavoni {

/// The media files a new lecture starts from, as extensions without the dot.
const QStringList &mediaUploadExtensions();

/// True when the text after the last dot of `fileName`, in lower case, is one of `mediaUploadExtensions`; a name
/// without a dot has no extension.
bool isSupportedMediaFileName(const QString &fileName);

/// The snack bar for a file whose extension is not among `mediaUploadExtensions`.
extern const QString unsupportedMediaFileMessage;

/// The title a file offers: its name without the last extension ("a.b.mp3" offers "a.b"; a name without a dot
/// stays whole).
QString titleFromFileName(const QString &fileName);

} // namespace tavoni
