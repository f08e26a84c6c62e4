#pragma once

#include <QLatin1String>
#include <QString>

namespace tavoni {

/// The lecture key of the chats over all lectures or one folder. It lives in memory only: such rows are stored
/// without a lecture.
inline constexpr QLatin1String kUnifiedChatKey("@unified");

/// The one conversation of the sample lecture, kept on the device only.
inline constexpr QLatin1String kSampleConversationId("sample");

bool isUnifiedChatKey(const QString &lectureKey);

/// The scope under which unreadable history rows of a conversation are counted: the lecture, or for a unified chat
/// (which has none) the fallback the reader passes, its conversation id.
QString chatHistoryDropScope(const QString &lectureKey, const QString &fallback);

} // namespace tavoni
