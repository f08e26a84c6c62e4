/*
 * Forwards to keepAll, so the text views share one entry point.
 */
#include "app/widgets/keep_all_text.h"

#include "app/core/text/keep_all.h"

namespace tavoni {

QString keepAllBreaks(const QString &text)
{
    return keepAll(text);
}

} // namespace tavoni
