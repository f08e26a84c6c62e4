#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni::journey {

/// The first visible text that matches `pattern` as a whole; empty when none does.
QString firstMatching(const QStringList &texts, const QRegularExpression &pattern);

/// How many lectures the sidebar counts under `folder`: the number shown after the folder's name.
std::optional<int> sidebarCount(const QStringList &texts, const QString &folder);

/// The badge of the card titled `title` (the first text after the title, "대기중" or "정리중 40%"), or none when no
/// card shows that title; an empty text for a card without a badge.
std::optional<QString> badgeOf(const QStringList &texts, const QString &title);

/// Seconds of a clock text "mm:ss" or "h:mm:ss"; none for any other text.
std::optional<int> clockSeconds(const QString &text);

/// The title the app gives a recording by its start time: "녹음 26.12.18 04:10".
const QRegularExpression &recordingTitlePattern();

} // namespace tavoni::journey
