/*
 * Builds the Markdown text, title and file name for one export item of a lecture. build collects
 * what the providers hold into ExportSources, and contentOf picks the item's parts from it,
 * answering none when the item has nothing to export. Parts that failed to load or were dropped in
 * parsing do not stop an export; withMissingNotice names them above the text instead.
 */
#include "app/views/detail/export/export_content_builder.h"

#include "app/core/list_parse_ledger.h"
#include "app/core/text/ecma_text.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/services/export/export_file_name.h"
#include "app/services/export/export_service.h"
#include "app/services/library/result_data_service.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

// No load object and a load without a value both come out as none.
template<class T> std::optional<T> valueOf(const ResultLoad<T> *load)
{
    return load ? load->value() : std::nullopt;
}

// Labels whole parts that failed to load; single dropped items are counted by the ledger. Pass
// withBoxes only for text that contains the boxes, or the notice would name something the reader
// never expected there.
QStringList missingLabels(const ExportSources &sources, bool withBoxes)
{
    QStringList labels;
    if (sources.majorsMissing)
        labels.append(QStringLiteral("목차"));
    if (withBoxes && sources.boxesMissing)
        labels.append(QStringLiteral("핵심 상자"));
    return labels;
}

bool hasBlankDetailedNotes(const ExportSources &sources)
{
    return !sources.notes || ecma::isBlankText(sources.notes->detailedMarkdown);
}

} // namespace

ExportContentBuilder::ExportContentBuilder(state::Container &run)
    : m_run(run)
{
}

std::optional<ExportContent> ExportContentBuilder::build(ExportItem item, const Lecture &lecture) const
{
    const MajorsDataNotifier *majors = m_run.read(majorsDataProvider, lecture.id);
    ResultDataService *results = m_run.read(resultDataServiceProvider)->get();
    // Majors and boxes fall back to empty lists, which look the same as a lecture that has none,
    // so the two missing flags carry the failure separately. Majors that failed to reload but
    // still hold a value are not missing.
    ExportSources sources {
        .segments = valueOf<QList<ScriptSegment>>(m_run.read(scriptDataProvider, lecture.id)),
        .majors = valueOf<QList<Major>>(majors).value_or(QList<Major> {}),
        .majorsMissing = majors && majors->failed() && !majors->hasValue(),
        .notes = valueOf<LectureNotes>(m_run.read(lectureNotesProvider, lecture.id)),
        .boxes = valueOf<QList<CoreBox>>(m_run.read(boxesDataProvider, lecture.id)).value_or(QList<CoreBox> {}),
        .boxesMissing = results && results->boxesLoadFailed(lecture.id),
    };
    return contentOf(item, lecture, sources, *m_run.read(listParseLedgerProvider));
}

// Works from its arguments alone and never reads the container, so whatever a new item needs has
// to be gathered into the sources first.
std::optional<ExportContent> ExportContentBuilder::contentOf(
    ExportItem item, const Lecture &lecture, const ExportSources &sources, const ListParseLedger &ledger)
{
    const ExportMeta meta { lecture.createdAt, lecture.durationSeconds, lecture.title, lecture.sourceUrl };
    std::optional<QString> markdown;
    switch (item) {
    case ExportItem::script:
        if (!sources.segments || sources.segments->isEmpty())
            return std::nullopt;
        // The sites listed here have to match what goes into the text: the script is built from
        // segments and majors, so losses among the boxes are left out of its notice.
        markdown
            = withMissingNotice(ExportService::scriptToMarkdown(meta, sources.majors, *sources.segments), lecture.id,
                { ListParseSite::scriptSegments, ListParseSite::scriptWords, ListParseSite::sectionMajors,
                    ListParseSite::sectionSubsections },
                ledger, missingLabels(sources, false));
        break;
    case ExportItem::detailNotes:
        // This check also covers absent notes, which is what allows sources.notes to be
        // dereferenced below.
        if (hasBlankDetailedNotes(sources))
            return std::nullopt;
        markdown = withMissingNotice(
            ExportService::detailNotesToMarkdown(meta, sources.majors, sources.boxes, sources.notes->detailedMarkdown),
            lecture.id, { ListParseSite::sectionMajors, ListParseSite::sectionSubsections, ListParseSite::coreBoxes },
            ledger, missingLabels(sources, true));
        break;
    case ExportItem::coreBoxes: {
        if (hasBlankDetailedNotes(sources))
            return std::nullopt;
        const std::optional<QString> boxes
            = ExportService::coreBoxesToMarkdown(meta, sources.majors, sources.boxes, sources.notes->detailedMarkdown);
        // None here means there are no boxes to write out, so the whole item is dropped rather
        // than exported with a notice alone.
        if (!boxes)
            return std::nullopt;
        markdown = withMissingNotice(*boxes, lecture.id, { ListParseSite::sectionMajors, ListParseSite::coreBoxes },
            ledger, missingLabels(sources, true));
        break;
    }
    case ExportItem::studyCheck:
        if (!sources.notes || ecma::isBlankText(sources.notes->summaryMarkdown))
            return std::nullopt;
        // The summary is built without majors or boxes, so their losses do not concern it and no
        // notice is added.
        markdown = ExportService::summaryToMarkdown(meta, sources.notes->summaryMarkdown);
        break;
    }
    // Still unset only if the item matched none of the cases above.
    if (!markdown)
        return std::nullopt;
    const QString label = exportItemLabel(item);
    return ExportContent { lecture.title + QStringLiteral(" — ") + label, exportFileName(label, lecture.title),
        *markdown };
}

QString withMissingNotice(const QString &text, const QString &lectureId, const QSet<ListParseSite> &sites,
    const ListParseLedger &ledger, const QStringList &extraLabels)
{
    // Whole missing parts come first, then the counted ones. With "목차" passed in and two items
    // dropped under a label X, the notice lists "목차·X 2개".
    QStringList missing = extraLabels;
    for (const auto &[label, count] : ledger.droppedByLabel(sites, lectureId)) {
        // A count of zero means nothing was lost under that label, and naming it would raise a
        // false notice.
        if (count > 0)
            missing.append(label + u' ' + QString::number(count) + u'개');
    }
    if (missing.isEmpty())
        return text;
    // The notice is a Markdown quote, and the empty line after it ends the quote; without it the
    // first paragraph of the text could be drawn into it.
    return QStringLiteral("> ⚠\uFE0F ") + missing.join(u'·')
        + QStringLiteral("를 불러오지 못해 이 글에서 빠져 있어요.\n\n") + text;
}

} // namespace tavoni
