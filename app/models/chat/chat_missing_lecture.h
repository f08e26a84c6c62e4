#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavoni {

/// A lecture that a unified answer could not use.
struct ChatMissingLecture
{
    /// Never empty.
    QString lectureId;
    /// Empty when the server gave none.
    QString title;

    /// None unless an object whose "lecture_id" is a non-empty text.
    static std::optional<ChatMissingLecture> fromJson(const QVariant &value);
    QJsonObject toJson() const;

    bool operator==(const ChatMissingLecture &) const = default;
};

/// The readable missing lectures of a list, in order; anything but a list gives none.
QList<ChatMissingLecture> parseMissingLectures(const QVariant &value);

} // namespace tavoni
