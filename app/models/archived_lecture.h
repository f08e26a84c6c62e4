#pragma once

// moc cannot parse the C++20 standard headers that instant.h pulls in; it needs none of its types.
#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavoni {

/// One lecture in the trash, as the server's archived list gives it.
struct ArchivedLecture
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QDateTime deletedAt READ deletedAtValue CONSTANT)
    /// A text, or null without a message.
    Q_PROPERTY(QVariant failureMessage READ failureMessageValue CONSTANT)

public:
    /// The days a trashed lecture is kept before the server deletes it for good.
    static constexpr int keptDays = 30;

    /// Never empty.
    QString id;
    QString title;
    time::Instant deletedAt;
    /// Trimmed, and never blank.
    std::optional<QString> failureMessage;

    /// Reads one item of the archived list. A missing or null key takes its fallback: the title the file name and
    /// then "제목 없음", the deletion time the last change and then `readAt` (also when the chosen text is empty or
    /// no date). A key present with another value than a text fails the item (throws), except the failure message,
    /// which is then just left out; so do an item that is not an object and one without a non-empty text "id".
    static ArchivedLecture fromMap(const QVariant &json, time::Instant readAt);

    /// Whole days (24-hour periods, cut toward zero) from `now` until the lecture is deleted for good, 0..30.
    int daysUntilPermanentDeletion(time::Instant now) const;

    QDateTime deletedAtValue() const;
    QVariant failureMessageValue() const;

    friend bool operator==(const ArchivedLecture &, const ArchivedLecture &) = default;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::ArchivedLecture)
