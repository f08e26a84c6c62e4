/*
 * Passes an edit through a replaceable rule before it is shown: `format` packs QML's loose
 * arguments into two values, calls the subclass's override and unpacks the result into a map.
 */
#include "app/widgets/text_edit_formatter.h"

#include "app/models/notes/study_check_edit_service.h"
#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString textEditFormatterTag = QStringLiteral("[text-format] ");

} // namespace

QVariantMap TextEditFormatter::format(
    const QString &oldText, int oldStart, int oldEnd, const QString &newText, int newStart, int newEnd) const
{
    return async::guard(textEditFormatterTag, [&] {
        const TextEditValue shown = formatEditUpdate({ oldText, oldStart, oldEnd }, { newText, newStart, newEnd });
        return QVariantMap { { QStringLiteral("text"), shown.text },
            { QStringLiteral("selectionStart"), shown.selectionStart },
            { QStringLiteral("selectionEnd"), shown.selectionEnd } };
    });
}

TextEditValue FoldNewlines::formatEditUpdate(const TextEditValue &, const TextEditValue &updated) const
{
    const QString folded = StudyCheckEditService::foldToOneLine(updated.text);
    // Returning the edit untouched keeps a selected range, which the path below would collapse.
    if (folded == updated.text)
        return updated;
    // Folding can shorten the text: a selection starting at 12 in a result of 10 characters puts
    // the cursor at 10.
    const int cursor = std::clamp(updated.selectionStart, 0, int(folded.size()));
    return { folded, cursor, cursor };
}

} // namespace tavoni
