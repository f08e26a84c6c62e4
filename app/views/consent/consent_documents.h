#pragma once

#include "app/services/api/account_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

/// The documents the consent screen knows, in the order their rows are shown.
const QStringList &knownConsentTypes();

/// The owed types for the rows: first the known ones in their order, then the others in the order given. A type
/// named twice gives one row, since one consent covers it.
QStringList sortByKnownOrder(const QStringList &types);

/// The row's text: "(필수) " and the document's name, or the type itself for one the app does not know.
QString consentRowLabel(const QString &type);

/// The legal document a row opens with "보기"; none for documents without a viewer.
std::optional<QString> consentViewerType(const QString &type);

/// A user with no earlier consent record of a known or owed document, of whatever version, is a new member.
bool isNewMember(const QList<ConsentRecord> &records, const QStringList &pending);

/// The marks of the consent screen and what they allow.
struct ConsentMarks
{
    QStringList pending;
    QMap<QString, bool> checked;
    QMap<QString, QString> versions;
    bool newMember = false;
    bool ageConfirmed = false;

    /// Every owed document is marked and, for a new member, the age row too; never with nothing owed.
    bool allChecked() const;
    /// Every owed document has a version to send.
    bool versionsReady() const;
    /// Marks every owed document, and the age row of a new member, as `value`.
    void setAll(bool value);
    /// The items to send, one per owed document in row order.
    QList<ConsentItem> items() const;
};

} // namespace tavoni
