/*
 * Reads typed answers from a dialog's closing value, checking the stored type before converting.
 */
#include "app/widgets/dialog_answers.h"

namespace tavoni {

bool confirmAnswer(const QVariant &closedWith)
{
    // toBool alone would also accept other types, such as a non-zero number.
    return closedWith.typeId() == QMetaType::Bool && closedWith.toBool();
}

std::optional<QString> textInputAnswer(const QVariant &closedWith)
{
    if (closedWith.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = closedWith.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool canSubmitText(const QString &text)
{
    return !text.trimmed().isEmpty();
}

} // namespace tavoni
