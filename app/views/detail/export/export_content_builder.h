#pragma once

#include "app/core/list_parse_site.h"
#include "app/models/lecture.h"
#include "app/models/notes/core_box.h"
#include "app/models/notes/lecture_notes.h"
#include "app/models/notes/major.h"
#include "app/models/script_segment.h"
#include "app/services/export/export_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

class ListParseLedger;
namespace state {
class Container;
}

/// A lecture's results as one export takes them.
struct ExportSources
{
    std::optional<QList<ScriptSegment>> segments;
    /// Empty when absent.
    QList<Major> majors;
    /// The majors failed to load, so the text goes without them.
    bool majorsMissing = false;
    std::optional<LectureNotes> notes;
    /// Empty when absent.
    QList<CoreBox> boxes;
    /// The boxes failed to load, so the text goes without them.
    bool boxesMissing = false;
};

/// Makes the export content of an item from the lecture's four loaded results, read once when the item is chosen
/// (what arrives later belongs to the next export).
class ExportContentBuilder
{
public:
    explicit ExportContentBuilder(state::Container &run);

    /// None when the item has nothing to export.
    std::optional<ExportContent> build(ExportItem item, const Lecture &lecture) const;

    /// The same from results already taken; list items the ledger counts as dropped for the lecture are named at
    /// the top of the text.
    static std::optional<ExportContent> contentOf(
        ExportItem item, const Lecture &lecture, const ExportSources &sources, const ListParseLedger &ledger);

private:
    state::Container &m_run;
};

/// `text` with a warning line in front naming `extraLabels` and, per label of `sites`, how many of the lecture's
/// list items were dropped; unchanged when there is nothing to name.
QString withMissingNotice(const QString &text, const QString &lectureId, const QSet<ListParseSite> &sites,
    const ListParseLedger &ledger, const QStringList &extraLabels);

} // namespace tavoni
