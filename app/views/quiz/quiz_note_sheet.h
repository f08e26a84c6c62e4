#pragma once

#include "platform/async/future.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QQuickItem;

namespace tavoni {

/// The heading the note sheet shows over an excerpt: the title without its emoji; empty shows none.
QString quizNoteSheetHeading(const std::optional<QString> &heading);

/// Opens the sheet with the part of the lecture's notes a question was made from over the window of `context`,
/// `heading` above it (the major's title for a subtopic). Its button "상세노트에서 앞뒤 보기" closes it and then
/// runs `openFullNotes`. Completes when the sheet is closed, whichever way.
async::Future<void> showQuizNoteSheet(QQuickItem *context, const QString &markdown,
    const std::optional<QString> &heading, std::function<void()> openFullNotes);

} // namespace tavoni
