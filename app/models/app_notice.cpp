/*
 * Builds a notice from one loosely typed list element, giving none when the id or either text
 * can't be read.
 */
#include "app/models/app_notice.h"

#include "app/core/json_value.h"

#include <QVariantMap>

namespace tavoni {

namespace {

// Joins the absent and the empty text into one case, so tryParse needs only a single test for each
// text.
std::optional<QString> noticeText(const QVariantMap &fields, const QString &key)
{
    const std::optional<QString> text = jsonTextAt(fields, key);
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

std::optional<AppNotice> AppNotice::tryParse(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap fields = value.toMap();
    const std::optional<qint64> id = jsonIntegral(fields.value(QStringLiteral("id")));
    const std::optional<QString> title = noticeText(fields, QStringLiteral("title"));
    const std::optional<QString> body = noticeText(fields, QStringLiteral("body"));
    // Only the presence of the id is tested, so an id of 0 still makes a notice.
    if (!id || !title || !body)
        return std::nullopt;
    return AppNotice { *id, *title, *body };
}

} // namespace tavoni
