#pragma once

#include "app/models/chat/chat_missing_lecture.h"
#include "app/models/chat/chat_scope.h"
#include "app/models/chat/chat_source.h"

#include <QList>

#include <optional>

namespace tavoni {

/// What the acceptance event of an answer stream carries.
struct ChatFirstSignal
{
    QList<ChatSource> sources;
    QList<ChatMissingLecture> missingLectures;
    std::optional<ChatScope> scope;

    bool operator==(const ChatFirstSignal &) const = default;
};

} // namespace tavoni
