#pragma once

#include <QJsonArray>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// The answer to a request for a new quiz set.
struct GeneratedQuestions
{
    /// The server's id of the new set; none when it sent no text.
    std::optional<QString> sessionId;
    /// The server question items as sent, for the quiz readers to take item by item; empty when it sent no list.
    QJsonArray questions;

    static GeneratedQuestions fromReply(const QVariantMap &reply);
};

} // namespace tavoni
