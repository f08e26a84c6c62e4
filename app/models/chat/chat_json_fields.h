#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tavoni::chat_json {

// Small readers shared by the chat values: the server and the device both hand these objects over as decoded
// JSON, where a missing key and a null both mean "none".

/// The text under `key` when it is a non-empty text, else none.
std::optional<QString> nonEmptyText(const QVariantMap &object, const QString &key);

/// The number under `key`, truncated towards zero, when it is a number of at least `min`; else none.
std::optional<qint64> wholeNumberAtLeast(const QVariantMap &object, const QString &key, qint64 min);

/// A text as a JSON value, null for none.
QJsonValue textOrNull(const std::optional<QString> &text);

} // namespace tavoni::chat_json
