/*
 * Derives the consent rows and the permission to send them from one static table of known
 * documents. Order, labels and viewer types come from that table, and types missing from it still
 * get a row of their own. ConsentMarks then works on the owed types alone: checks and versions are
 * maps keyed by type, while the order comes from pending.
 */
#include "app/views/consent/consent_documents.h"

namespace tavoni {

namespace {

struct KnownDocument
{
    QString type;
    QString name;
    std::optional<QString> viewer;
};

const QList<KnownDocument> &knownDocuments()
{
    static const QList<KnownDocument> documents {
        { QStringLiteral("terms"), QStringLiteral("이용약관"), QStringLiteral("terms") },
        { QStringLiteral("privacy"), QStringLiteral("개인정보 수집·이용"), QStringLiteral("privacy") },
        { QStringLiteral("refund"), QStringLiteral("환불 정책"), std::nullopt },
        { QStringLiteral("youth"), QStringLiteral("청소년 보호정책"), std::nullopt },
    };
    return documents;
}

// Returns null for an unknown type. A found pointer stays valid because the table is static and
// constant.
const KnownDocument *knownDocument(const QString &type)
{
    for (const KnownDocument &document : knownDocuments()) {
        if (document.type == type)
            return &document;
    }
    return nullptr;
}

} // namespace

const QStringList &knownConsentTypes()
{
    static const QStringList types = [] {
        QStringList all;
        for (const KnownDocument &document : knownDocuments())
            all.append(document.type);
        return all;
    }();
    return types;
}

QStringList sortByKnownOrder(const QStringList &types)
{
    // With "youth", "x", "terms" given, the first loop yields "terms", "youth" and the second adds
    // "x".
    QStringList sorted;
    for (const QString &known : knownConsentTypes()) {
        if (types.contains(known))
            sorted.append(known);
    }
    for (const QString &type : types) {
        if (!sorted.contains(type))
            sorted.append(type);
    }
    return sorted;
}

QString consentRowLabel(const QString &type)
{
    const KnownDocument *known = knownDocument(type);
    return QStringLiteral("(필수) ") + (known ? known->name : type);
}

std::optional<QString> consentViewerType(const QString &type)
{
    const KnownDocument *known = knownDocument(type);
    return known ? known->viewer : std::nullopt;
}

bool isNewMember(const QList<ConsentRecord> &records, const QStringList &pending)
{
    for (const ConsentRecord &record : records) {
        if (knownConsentTypes().contains(record.type) || pending.contains(record.type))
            return false;
    }
    return true;
}

bool ConsentMarks::allChecked() const
{
    // Without this an empty list would pass the loop and count as fully marked.
    if (pending.isEmpty())
        return false;
    for (const QString &type : pending) {
        if (!checked.value(type, false))
            return false;
    }
    return !newMember || ageConfirmed;
}

bool ConsentMarks::versionsReady() const
{
    for (const QString &type : pending) {
        if (!versions.contains(type))
            return false;
    }
    return true;
}

void ConsentMarks::setAll(bool value)
{
    for (const QString &type : pending)
        checked[type] = value;
    if (newMember)
        ageConfirmed = value;
}

QList<ConsentItem> ConsentMarks::items() const
{
    QList<ConsentItem> list;
    // A type without a version would go out with an empty string, so versionsReady() has to hold
    // first.
    for (const QString &type : pending)
        list.append({ type, versions.value(type) });
    return list;
}

} // namespace tavoni
