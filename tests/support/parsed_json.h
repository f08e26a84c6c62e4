#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QVariant>

namespace tavoni::test {

/// A JSON text as the HTTP layer hands replies over: decoded into maps, lists and plain values.
inline QVariant parsedJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).toVariant();
}

} // namespace tavoni::test
