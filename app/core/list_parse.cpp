/*
 * Keeps a list read going past items that fail and books what was left out. The constructor
 * settles the scope, dropCurrentItem counts failures, and finish writes the count to the ledger
 * before it reports to the sink. Runs share the ledger's outer scope, so nested runs must end in
 * the reverse order of their start.
 */
#include "app/core/list_parse.h"

#include "app/core/api_response_validator.h"
#include "app/core/exception_type_name.h"
#include "app/core/format_error.h"
#include "platform/log/log.h"

#include <QVariantMap>

#include <utility>

namespace tavoni {

namespace {

// Validation failures name the record and field without the value found; anything else only by its type, since
// its text may hold server data.
QString reasonOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiValidationException &e) {
        return e.diagnosticMessage();
    } catch (...) {
        return exceptionTypeName(failure);
    }
}

void report(const ListParseDropSink &sink, const ListParseDrop &drop)
{
    if (!sink)
        return;
    try {
        sink(drop);
    } catch (...) {
        log::write(QStringLiteral("[ListParse] 목록 진단 기록 실패: ") + exceptionTypeName(std::current_exception()));
    }
}

} // namespace

QVariantList requireListField(const QVariant &json, const QString &field)
{
    // A missing field throws just like one of the wrong type, while an empty list is returned as
    // it is.
    if (json.typeId() == QMetaType::QVariantMap) {
        const QVariant value = json.toMap().value(field);
        if (value.typeId() == QMetaType::QVariantList)
            return value.toList();
    }
    throw FormatError(QStringLiteral("응답의 필수 목록을 읽을 수 없습니다: ") + field);
}

namespace detail {

ListParseRun::ListParseRun(ListParseLedger &ledger, ListParseSite site, std::optional<QString> scope)
    : m_ledger(ledger)
    , m_site(site)
    , m_scope(std::move(scope))
{
    // An inner run leaves the ledger's outer scope alone, so its destructor has nothing to
    // restore.
    if (isNested(site)) {
        if (!m_scope)
            m_scope = m_ledger.m_outerScope;
        return;
    }
    // A fresh read of an outer list counts its inner lists from zero.
    m_ledger.clear(innerSites(site), m_scope);
    m_previousOuterScope = std::exchange(m_ledger.m_outerScope, m_scope);
    m_restorePending = true;
}

// Covers a run left by an exception before finish; after finish it does nothing.
ListParseRun::~ListParseRun()
{
    restoreOuterScope();
}

void ListParseRun::restoreOuterScope()
{
    if (!m_restorePending)
        return;
    m_ledger.m_outerScope = m_previousOuterScope;
    m_restorePending = false;
}

void ListParseRun::dropCurrentItem()
{
    ++m_dropped;
    // Keeps the first failure only; later ones just raise the count.
    if (!m_reason)
        m_reason = reasonOf(std::current_exception());
}

void ListParseRun::finish()
{
    // Comes first because the changed signal and the sink run other code, which then already sees
    // the previous scope.
    restoreOuterScope();
    // Written even when nothing was dropped: for a site that replaces its count, 0 removes the one
    // left by the last read.
    m_ledger.write({ m_site, m_scope }, m_dropped, siteAddsUp(m_site));
    if (m_dropped > 0)
        report(m_ledger.m_dropSink,
            { m_site, m_scope, m_dropped, m_total, m_reason.value_or(QStringLiteral("알 수 없음")) });
}

} // namespace detail

} // namespace tavoni
