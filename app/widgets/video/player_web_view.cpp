/*
 * Turns posted text into a map or an error text, so a bad message travels as a value.
 */
#include "app/widgets/video/player_web_view.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace tavoni {

PlayerPageMessage decodePlayerPageMessage(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return { {}, error.errorString() };
    // `[1]` parses without error but has no keys to look up.
    if (!document.isObject())
        return { {}, QStringLiteral("not a JSON object") };
    return { document.object().toVariantMap(), {} };
}

} // namespace tavoni
