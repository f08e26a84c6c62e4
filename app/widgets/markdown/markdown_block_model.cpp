/*
 * Turns a Markdown text and a few profile settings into rows of parsed blocks that a view reads by
 * role. Setters store a changed value, call rebuild() and only then emit their signal, so
 * listeners find the new rows in place. A new page table or a switch of the screen reader's state
 * leads to rebuild() as well. Looks that depend on the kind are not kept with the rows: data()
 * takes them from the parts of the current profile at each read.
 */
#include "app/widgets/markdown/markdown_block_model.h"

#include "app/core/text/keep_all.h"
#include "app/core/text/markdown_prep.h"
#include "app/shell/url_launcher.h"
#include "app/widgets/inline_text.h"
#include "app/widgets/markdown/markdown_links.h"
#include "app/widgets/markdown/markdown_parts.h"
#include "app/widgets/markdown/markdown_table_layout.h"
#include "app/widgets/screen_reader_activation.h"
#include "platform/log/log.h"
#include "platform/state/provider_handle.h"

#include "app/widgets/inline_rich_text.h"
#include "platform/async/guard.h"

#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

const QString markdownBlockModelTag = QStringLiteral("[markdown] ");

struct KindName
{
    MarkdownProfile::Kind kind;
    const char *name;
};

// Read in both directions, by kindName() and setKindName(). A kind without an entry cannot be set
// by name and reads back as an empty string.
constexpr KindName kindNames[] = {
    { MarkdownProfile::Kind::note, "note" },
    { MarkdownProfile::Kind::book, "book" },
    { MarkdownProfile::Kind::chat, "chat" },
    { MarkdownProfile::Kind::legal, "legal" },
    { MarkdownProfile::Kind::help, "help" },
};

QString blockKindName(MarkdownBlockKind kind)
{
    switch (kind) {
    case MarkdownBlockKind::paragraph:
        return QStringLiteral("paragraph");
    case MarkdownBlockKind::heading:
        return QStringLiteral("heading");
    case MarkdownBlockKind::bullet:
        return QStringLiteral("bullet");
    case MarkdownBlockKind::numbered:
        return QStringLiteral("numbered");
    case MarkdownBlockKind::code:
        return QStringLiteral("code");
    case MarkdownBlockKind::table:
        return QStringLiteral("table");
    case MarkdownBlockKind::rule:
        return QStringLiteral("rule");
    }
    // The switch has no default, so a compiler can warn when a new kind is left out; a value
    // outside the enum is shown as a paragraph.
    return QStringLiteral("paragraph");
}

QString bulletName(MarkdownBulletMode mode)
{
    switch (mode) {
    case MarkdownBulletMode::depthAware:
        return QStringLiteral("depthAware");
    case MarkdownBulletMode::chat:
        return QStringLiteral("chat");
    case MarkdownBulletMode::plain:
        break;
    }
    return QStringLiteral("plain");
}

QVariantList tableRows(const MarkdownBlock &block)
{
    QVariantList rows;
    for (const MarkdownTableRow &row : block.rows) {
        QVariantList cells;
        for (const InlineRuns &cell : row.cells)
            cells.append(QVariant::fromValue(InlineText(cell)));
        rows.append(QVariantMap { { QStringLiteral("header"), row.header }, { QStringLiteral("cells"), cells } });
    }
    return rows;
}

QVariantList alignments(const MarkdownBlock &block)
{
    QVariantList out;
    for (const Qt::Alignment alignment : block.columnAlignments)
        out.append(int(alignment));
    return out;
}

} // namespace

// The order matters: page mentions are turned into links first and keepAllMarkdown() comes last,
// so linkifyBookPages() searches text without joiners. A null `pages` leaves mentions as they are.
QString prepareMarkdown(
    const QString &markdown, const MarkdownProfile &profile, const BookPageTable *pages, bool joined)
{
    QString text = markdown;
    if (profile.kind() == MarkdownProfile::Kind::note || profile.kind() == MarkdownProfile::Kind::book)
        text = tightenAfterSubheadings(text, profile.hideSubheadings());
    if (pages)
        text = linkifyBookPages(text, *pages);
    return joined ? keepAllMarkdown(text) : text;
}

MarkdownBlockModel::MarkdownBlockModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // The prepared text depends on whether a screen reader is active, so a switch while the model
    // lives needs a new parse.
    connect(&ScreenReaderActivation::instance(), &ScreenReaderActivation::activeChanged, this,
        async::guarded(markdownBlockModelTag, [this](bool) { rebuild(); }));
}

void MarkdownBlockModel::setText(const QString &text)
{
    async::guard(markdownBlockModelTag, [&] {
        // An equal text stops here, as a rebuild resets the model and makes views create their
        // delegates again.
        if (text == m_text)
            return;
        m_text = text;
        rebuild();
        Q_EMIT textChanged();
    });
}

QString MarkdownBlockModel::kindName() const
{
    for (const KindName &entry : kindNames) {
        if (entry.kind == m_kind)
            return QLatin1String(entry.name);
    }
    return {};
}

void MarkdownBlockModel::setKindName(const QString &name)
{
    async::guard(markdownBlockModelTag, [&] {
        for (const KindName &entry : kindNames) {
            if (name == QLatin1String(entry.name)) {
                if (entry.kind == m_kind)
                    return;
                m_kind = entry.kind;
                rebuild();
                Q_EMIT profileChanged();
                return;
            }
        }
        // Reached when no entry matched: the old kind and its rows stay, and no signal goes out.
        log::write(QStringLiteral("[markdown] 알 수 없는 마크다운 종류: ") + name);
    });
}

// Counts for the note and book kinds only, the two whose profiles take the gap.
void MarkdownBlockModel::setBulletGap(double gap)
{
    async::guard(markdownBlockModelTag, [&] { changeProfile(m_bulletGap, gap); });
}

// Only the book profile takes this value. Under another kind it is kept and applies after a switch
// to book.
void MarkdownBlockModel::setHideSubheadings(bool hide)
{
    async::guard(markdownBlockModelTag, [&] { changeProfile(m_hideSubheadings, hide); });
}

void MarkdownBlockModel::setMajorsAsSubheadings(bool majors)
{
    async::guard(markdownBlockModelTag, [&] { changeProfile(m_majorsAsSubheadings, majors); });
}

void MarkdownBlockModel::setPageLinks(BookPageLinks *links)
{
    async::guard(markdownBlockModelTag, [&] {
        if (links == m_pageLinks)
            return;
        // The null signal and slot match every connection from the old links to this model, so a
        // later table change there no longer causes a rebuild here.
        if (m_pageLinks)
            disconnect(m_pageLinks, nullptr, this, nullptr);
        m_pageLinks = links;
        if (links)
            connect(links, &BookPageLinks::tableChanged, this,
                async::guarded(markdownBlockModelTag, this, &MarkdownBlockModel::rebuild));
        // The new links may already carry a table, so the rows are parsed now and not at the next
        // tableChanged(). With null links the page mentions go back to plain text.
        rebuild();
        Q_EMIT pageLinksChanged();
    });
}

void MarkdownBlockModel::setStripHeadingEmoji(bool strip)
{
    async::guard(markdownBlockModelTag, [&] { changeProfile(m_stripHeadingEmoji, strip); });
}

QString MarkdownBlockModel::tableMode() const
{
    // columnWidths() chooses its calculation from the same mode, so a new mode needs a case in
    // both places.
    switch (markdownParts(profile()).tables) {
    case MarkdownTableMode::fitted:
        return QStringLiteral("fitted");
    case MarkdownTableMode::scrollable:
        return QStringLiteral("scrollable");
    case MarkdownTableMode::plain:
        break;
    }
    return QStringLiteral("plain");
}

// Built afresh from the fields at each call, so there is no stored profile to keep in step with
// them. The note kind leaves the switch for the last return, which also serves a value outside the
// enum.
MarkdownProfile MarkdownBlockModel::profile() const
{
    switch (m_kind) {
    case MarkdownProfile::Kind::help:
        return MarkdownProfile::help();
    case MarkdownProfile::Kind::legal:
        return MarkdownProfile::legal();
    case MarkdownProfile::Kind::chat:
        return MarkdownProfile::chat();
    case MarkdownProfile::Kind::book:
        return MarkdownProfile::book(m_bulletGap, m_hideSubheadings, m_majorsAsSubheadings);
    case MarkdownProfile::Kind::note:
        break;
    }
    return MarkdownProfile::note(m_bulletGap);
}

// `field` refers to the member itself. It must be written before rebuild(), which reads the
// members and not the argument.
template<class T> void MarkdownBlockModel::changeProfile(T &field, T value)
{
    if (field == value)
        return;
    field = value;
    rebuild();
    Q_EMIT profileChanged();
}

void MarkdownBlockModel::rebuild()
{
    // Taken once, so preparation and parsing follow the same settings.
    const MarkdownProfile kind = profile();
    const QString prepared = prepareMarkdown(m_stripHeadingEmoji ? stripHeadingEmoji(m_text) : m_text, kind,
        m_pageLinks ? &m_pageLinks->table() : nullptr,
        // A screen reader reads joiners out or stumbles on them.
        !ScreenReaderActivation::isActive());
    // m_blocks may change only between these two calls, as views rely on the old rows until the
    // reset is announced. Indexes from before it are void afterwards.
    beginResetModel();
    m_blocks = parseMarkdownBlocks(prepared, kind);
    endResetModel();
}

int MarkdownBlockModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QVariant MarkdownBlockModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_blocks.size())
        return {};
    const MarkdownBlock &block = m_blocks.at(index.row());
    const MarkdownParts &parts = markdownParts(profile());
    switch (role) {
    case KindRole:
        return blockKindName(block.kind);
    case HeadingLevelRole:
        return block.headingLevel;
    case HeadingRoleRole:
        // Levels count from 1 and the array from 0: level 3 reads entry 2, and level 7 is held at
        // 6 and reads entry 5. Level 0 is no heading and gives an empty name.
        return block.headingLevel > 0 ? readingRoleName(parts.headingRoles[size_t(std::min(block.headingLevel, 6) - 1)])
                                      : QString();
    case HeadingBarRole:
        return parts.ownHeadings && block.headingLevel == 2;
    case HiddenRole:
        // A hidden block keeps its row, so row numbers still match m_blocks; the delegate has to
        // leave it out. Where the profile has no headings of its own the mark is ignored.
        return parts.ownHeadings && block.hidden;
    case BulletRole:
        return bulletName(parts.bullets);
    case HollowRole:
        return parts.bullets == MarkdownBulletMode::depthAware && block.hollow;
    case NumberRole:
        return block.number;
    case OwnNumberRole:
        return parts.ownNumbers;
    case IndentRole:
        return parts.indentSafe ? block.indent : 0.0;
    case QuoteDepthRole:
        return block.quoteDepth;
    case GapBelowRole:
        // Other blocks, and bullets in the other modes, report no gap, whatever the profile holds.
        return block.kind == MarkdownBlockKind::bullet && parts.bullets == MarkdownBulletMode::depthAware
            ? parts.bulletGap
            : 0.0;
    case ContentRole:
        return QVariant::fromValue(InlineText(block.runs));
    case CodeRole:
        return block.code;
    case ColumnAlignmentsRole:
        return alignments(block);
    case TableRowsRole:
        return tableRows(block);
    case EndsTextRole:
        // True when no visible row follows. With five rows of which the last two are hidden, row 2
        // ends the text and row 1 does not; for the last row the range is empty and the answer is
        // true. The test for hidden must match HiddenRole.
        return std::none_of(m_blocks.cbegin() + index.row() + 1, m_blocks.cend(),
            [&parts](const MarkdownBlock &later) { return !(parts.ownHeadings && later.hidden); });
    default:
        return {};
    }
}

// QML delegates know the roles by these names, so a role added to data() needs its entry here too.
QHash<int, QByteArray> MarkdownBlockModel::roleNames() const
{
    return {
        { KindRole, "kind" },
        { HeadingLevelRole, "headingLevel" },
        { HeadingRoleRole, "headingRole" },
        { HeadingBarRole, "headingBar" },
        { HiddenRole, "hidden" },
        { BulletRole, "bullet" },
        { HollowRole, "hollow" },
        { NumberRole, "number" },
        { OwnNumberRole, "ownNumber" },
        { IndentRole, "indent" },
        { QuoteDepthRole, "quoteDepth" },
        { GapBelowRole, "gapBelow" },
        { ContentRole, "content" },
        { CodeRole, "code" },
        { ColumnAlignmentsRole, "columnAlignments" },
        { TableRowsRole, "tableRows" },
        { EndsTextRole, "endsText" },
    };
}

QList<double> MarkdownBlockModel::columnWidths(const QList<double> &contentWidths, double tableWidth) const
{
    return async::guard(markdownBlockModelTag, [&]() -> QList<double> {
        // `tableWidth` plays no part for scrollable tables; their widths come from the content
        // alone.
        switch (markdownParts(profile()).tables) {
        case MarkdownTableMode::scrollable:
            return scrollableTableColumnWidths(contentWidths);
        case MarkdownTableMode::fitted:
        case MarkdownTableMode::plain:
            break;
        }
        // The renderer's own tables of help and legal texts fit the width too.
        return fittedTableColumnWidths(contentWidths, tableWidth);
    });
}

// Measures the widest cell of each column in `font` and lets columnWidths() turn these natural
// widths into final ones.
QVariantList MarkdownBlockModel::tableColumnWidths(int row, const QFont &font, double tableWidth) const
{
    return async::guard(markdownBlockModelTag, [&]() -> QVariantList {
        // The row comes from the caller and may be out of date after a reset, so it is checked
        // before use.
        if (row < 0 || row >= m_blocks.size())
            return {};
        const MarkdownBlock &block = m_blocks.at(row);
        // The alignments set the number of columns: cells beyond them are not measured, and a
        // column without cells stays at 0.
        QList<double> natural(block.columnAlignments.size(), 0);
        QTextDocument document;
        document.setDefaultFont(font);
        // The document's own margin would otherwise be counted in idealWidth() on top of
        // tableCellInset.
        document.setDocumentMargin(0);
        for (const MarkdownTableRow &tableRow : block.rows) {
            for (qsizetype column = 0; column < tableRow.cells.size() && column < natural.size(); ++column) {
                document.setHtml(inlineRichText(tableRow.cells.at(column)));
                // Rounded up so that a column is not a fraction too narrow for its text. Ideal
                // widths of 40.2 and 63.5 become 41 and 64, and the column gets 64 plus the inset
                // on both sides.
                natural[column] = std::max(natural[column], std::ceil(document.idealWidth()) + 2 * tableCellInset);
            }
        }
        QVariantList widths;
        for (const double width : columnWidths(natural, tableWidth))
            widths.append(width);
        return widths;
    });
}

void MarkdownBlockModel::activateLink(const QString &link)
{
    async::guard(markdownBlockModelTag, [&] {
        // Looked up at each activation and not kept. Without a container there is no launcher to
        // read, so the tap is logged and has no other effect.
        state::Container *run = state::containerServing(this);
        if (!run) {
            log::write(QStringLiteral("[markdown] 링크를 열 실행 환경을 찾지 못했어요"));
            return;
        }
        // m_pageLinks may be null here, as it is when no book screen has set any.
        routeMarkdownLink(link, m_pageLinks, *run->read(urlLauncherProvider)->get());
    });
}

} // namespace tavoni
