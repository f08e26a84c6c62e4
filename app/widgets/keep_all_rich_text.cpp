/*
 * Derives the shown rich text, the plain text and the position map from the runs, the joining flag
 * and the line height. Each setter that sees a real change stores it, rebuilds all three together
 * and then emits the one shared signal. The getters return stored results, so the rebuild has to
 * come before the signal.
 */
#include "app/widgets/keep_all_rich_text.h"

#include "app/widgets/inline_rich_text.h"
#include "app/widgets/screen_reader_activation.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString keepAllRichTextTag = QStringLiteral("[KeepAll] ");

} // namespace

KeepAllRichTextSource::KeepAllRichTextSource(QObject *parent)
    : QObject(parent)
{
    // Turning a screen reader on or off changes whether words are joined, so the results are
    // rebuilt though no property changed.
    connect(&ScreenReaderActivation::instance(), &ScreenReaderActivation::activeChanged, this,
        async::guarded(keepAllRichTextTag, [this](bool) {
            rebuild();
            Q_EMIT contentChanged();
        }));
    rebuild();
}

void KeepAllRichTextSource::setContent(const InlineText &content)
{
    async::guard(keepAllRichTextTag, [&] {
        if (content == m_content)
            return;
        // Stored as given, joiners included; stripping happens on the derived plain text, so
        // content reads back unchanged.
        m_content = content;
        rebuild();
        Q_EMIT contentChanged();
    });
}

void KeepAllRichTextSource::setJoined(bool joined)
{
    async::guard(keepAllRichTextTag, [&] {
        if (joined == m_joined)
            return;
        m_joined = joined;
        rebuild();
        Q_EMIT contentChanged();
    });
}

void KeepAllRichTextSource::setLineHeight(double lineHeight)
{
    async::guard(keepAllRichTextTag, [&] {
        if (lineHeight == m_lineHeight)
            return;
        m_lineHeight = lineHeight;
        rebuild();
        Q_EMIT contentChanged();
    });
}

int KeepAllRichTextSource::toSource(int shownOffset) const
{
    // Uses the map of the latest rebuild, so an offset taken from earlier shown text may not fit.
    return async::guard(keepAllRichTextTag, [&] { return int(m_positions.toSource(shownOffset)); });
}

// Rebuilds everything from the stored inputs. A line height of 1.5 wraps the text in a paragraph
// with line-height 150%; zero or less adds no paragraph.
void KeepAllRichTextSource::rebuild()
{
    // Runs may arrive joined already (prepared Markdown); what a screen reader gets never carries joiners.
    m_plainText = stripKeepAll(plainTextOf(m_content.runs));
    QString html;
    if (m_joined && !ScreenReaderActivation::isActive()) {
        auto [positions, runs] = keepAllSpan(m_content.runs);
        m_positions = std::move(positions);
        html = inlineRichText(runs);
    } else {
        // Clears the map of an earlier joined text, which would shift offsets in text that now has
        // no added joiners.
        m_positions = {};
        html = inlineRichText(m_content.runs);
    }
    // A text edit has no line height of its own; the block format carries it.
    m_richText = m_lineHeight > 0
        ? QStringLiteral("<p style=\"margin:0; line-height:%1%\">").arg(qRound(m_lineHeight * 100)) + html
            + QStringLiteral("</p>")
        : html;
}

} // namespace tavoni
