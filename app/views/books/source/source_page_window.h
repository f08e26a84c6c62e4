#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("app/views/books/source/source_pages_layout.h")

namespace tavoni {

class SourcePagesLayout;

/// The pages of a book's source pages that are built: those in the view at `scrollY` and one either side, each with
/// where it sits in the column. A book of two thousand pages builds a handful, and the pages that stay in the
/// window as it moves keep their items (and their images).
class SourcePageWindow : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::SourcePagesLayout *layout READ layout WRITE setLayout NOTIFY layoutChanged)
    Q_PROPERTY(double scrollY READ scrollY WRITE setScrollY NOTIFY scrollYChanged)

public:
    enum Role {
        /// 1-based.
        pageNoRole = Qt::UserRole + 1,
        topRole,
        pageHeightRole,
    };

    explicit SourcePageWindow(QObject *parent = nullptr);

    SourcePagesLayout *layout() const { return m_layout; }
    void setLayout(SourcePagesLayout *layout);
    double scrollY() const { return m_scrollY; }
    void setScrollY(double y);
    /// The first and last page built; 0 and -1 when none is.
    int firstPage() const { return m_first; }
    int lastPage() const { return m_last; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void layoutChanged();
    void scrollYChanged();

private:
    void relaid();
    void update();
    void moveTo(int first, int last);

    QPointer<SourcePagesLayout> m_layout;
    QMetaObject::Connection m_relaid;
    double m_scrollY = 0;
    int m_first = 0;
    int m_last = -1;
};

} // namespace tavoni
