#pragma once

#include "app/widgets/markdown/book_page_links.h"
#include "app/widgets/markdown/markdown_blocks.h"
#include "app/widgets/markdown/markdown_profile.h"

#include <QAbstractListModel>
#include <QFont>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The drawn blocks of one Markdown text, one row per block, for the text's view. The text is prepared as its
/// kind asks (subheadings tightened, page mentions linked, Korean words kept whole unless a screen reader is on),
/// parsed, and each block told how its kind draws it.
class MarkdownBlockModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    /// "note", "book", "chat", "legal" or "help".
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY profileChanged)
    Q_PROPERTY(double bulletGap READ bulletGap WRITE setBulletGap NOTIFY profileChanged)
    Q_PROPERTY(bool hideSubheadings READ hideSubheadings WRITE setHideSubheadings NOTIFY profileChanged)
    Q_PROPERTY(bool majorsAsSubheadings READ majorsAsSubheadings WRITE setMajorsAsSubheadings NOTIFY profileChanged)
    Q_PROPERTY(tavoni::BookPageLinks *pageLinks READ pageLinks WRITE setPageLinks NOTIFY pageLinksChanged)
    /// Emoji are dropped from heading lines first, as notes and books want their headings plain.
    Q_PROPERTY(bool stripHeadingEmoji READ stripsHeadingEmoji WRITE setStripHeadingEmoji NOTIFY profileChanged)
    /// "plain", "fitted" or "scrollable".
    Q_PROPERTY(QString tableMode READ tableMode NOTIFY profileChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        HeadingLevelRole,
        HeadingRoleRole,
        HeadingBarRole,
        HiddenRole,
        BulletRole,
        HollowRole,
        NumberRole,
        OwnNumberRole,
        IndentRole,
        QuoteDepthRole,
        GapBelowRole,
        ContentRole,
        CodeRole,
        ColumnAlignmentsRole,
        TableRowsRole,
        /// No drawn block follows: the text's own spacing ends with it, so its host's padding alone lies below.
        EndsTextRole,
    };

    explicit MarkdownBlockModel(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString kindName() const;
    void setKindName(const QString &name);
    double bulletGap() const { return m_bulletGap; }
    void setBulletGap(double gap);
    bool hideSubheadings() const { return m_hideSubheadings; }
    void setHideSubheadings(bool hide);
    bool majorsAsSubheadings() const { return m_majorsAsSubheadings; }
    void setMajorsAsSubheadings(bool majors);
    BookPageLinks *pageLinks() const { return m_pageLinks; }
    void setPageLinks(BookPageLinks *links);
    bool stripsHeadingEmoji() const { return m_stripHeadingEmoji; }
    void setStripHeadingEmoji(bool strip);
    QString tableMode() const;

    MarkdownProfile profile() const;
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The column widths of a table of this kind whose columns' natural widths are `contentWidths`, in
    /// `tableWidth`.
    QList<double> columnWidths(const QList<double> &contentWidths, double tableWidth) const;
    /// The column widths of the table in row `row`, its cells drawn in `font` with their insets, in `tableWidth`.
    Q_INVOKABLE QVariantList tableColumnWidths(int row, const QFont &font, double tableWidth) const;
    /// A tapped link: a page link to the page links, anything else to the system browser when it may go there.
    Q_INVOKABLE void activateLink(const QString &link);

Q_SIGNALS:
    void textChanged();
    void profileChanged();
    void pageLinksChanged();

private:
    template<class T> void changeProfile(T &field, T value);
    void rebuild();

    QString m_text;
    MarkdownProfile::Kind m_kind = MarkdownProfile::Kind::note;
    double m_bulletGap = 0;
    bool m_hideSubheadings = false;
    bool m_majorsAsSubheadings = false;
    bool m_stripHeadingEmoji = false;
    QPointer<BookPageLinks> m_pageLinks;
    QList<MarkdownBlock> m_blocks;
};

/// `markdown` as a text of `profile` is parsed: subheadings tightened, page mentions linked when `pages` is
/// given, Korean words joined when `joined`.
QString prepareMarkdown(
    const QString &markdown, const MarkdownProfile &profile, const BookPageTable *pages, bool joined);

} // namespace tavoni
