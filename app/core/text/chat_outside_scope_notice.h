#pragma once

#include <QString>

namespace tavoni {

/// The text of a chat answer as it is drawn. The backend may mark material beyond the lecture with a notice line
/// ("강의에서 직접 다루지 않은 내용입니다") and a "강의 밖 보충" heading; a notice standing just before that heading
/// says the same twice and is left out, with at most one blank line kept before the heading. While the answer
/// still `growing`, a trailing notice, or a last line that may still become one, is held back so that it does not
/// flash up and vanish a moment later. Notices inside code, quotes, lists and tables are never touched. Gives back
/// the very same text when nothing is left out.
QString chatAnswerForDisplay(const QString &text, bool growing);

} // namespace tavoni
