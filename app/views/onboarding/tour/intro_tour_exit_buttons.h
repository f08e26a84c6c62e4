#pragma once

#include "app/models/intro_tour.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The buttons of the tour's last step, one per exit the request offers, in the order they stand; the first is the
/// primary one.
class IntroTourExitButtons : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tour's steps")

public:
    enum Role {
        /// An `IntroTourExit`, what `IntroTourController::chooseExit` takes.
        ExitRole = Qt::UserRole + 1,
        LabelRole,
        /// The leading icon's glyph in the icon font.
        GlyphRole,
        PrimaryRole,
    };

    explicit IntroTourExitButtons(const IntroTourRequest &request, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<IntroTourExit> m_exits;
};

} // namespace tavoni
