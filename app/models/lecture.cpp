/*
 * Works out a lecture's length text and wraps its optional fields for QML.
 */
#include "app/models/lecture.h"

#include "app/core/formatters.h"

namespace tavoni {

namespace {

// A null pointer inside the variant reaches QML as null, whereas an invalid variant would arrive
// as undefined.
template<class T> QVariant nullable(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant::fromValue(nullptr);
}

} // namespace

QString Lecture::lengthText() const
{
    // A PDF with no page count reads "0쪽" here, and `hasLength` is false for it, so that check
    // tells whether the text is worth showing.
    if (isBook())
        return QString::number(pageCount.value_or(0)) + QStringLiteral("쪽");
    return formatters::durationText(durationSeconds);
}

bool Lecture::hasLength() const
{
    return isBook() ? pageCount.value_or(0) >= 1 : durationSeconds >= 1;
}

QVariant Lecture::folderIdValue() const
{
    return nullable(folderId);
}

QDateTime Lecture::createdAtValue() const
{
    // The result is in local time and drops anything finer than a millisecond.
    return QDateTime::fromMSecsSinceEpoch(createdAt.millis());
}

QVariant Lecture::statusNoteValue() const
{
    return nullable(statusNote);
}

QVariant Lecture::extractionProgressValue() const
{
    return nullable(extractionProgress);
}

QVariant Lecture::sourceUrlValue() const
{
    return nullable(sourceUrl);
}

QVariant Lecture::failureMessageValue() const
{
    return nullable(failureMessage);
}

QVariant Lecture::listGistValue() const
{
    return nullable(listGist);
}

} // namespace tavoni
