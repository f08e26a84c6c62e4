#pragma once

#include "app/core/text/inline_run.h"

#include <QString>

namespace tavoni {

/// The Qt rich text of `runs`. Every character of the text and of link targets is escaped, so markup written in
/// the source shows as text and nothing is fetched; styles become tags, code and math the monospace family, and a
/// placeholder stays one object character so offsets keep counting it once.
QString inlineRichText(const InlineRuns &runs);

} // namespace tavoni
