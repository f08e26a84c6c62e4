#pragma once

#include "app/core/account_boundary.h"
#include "app/core/json_body.h"
#include "platform/http/request.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace tavoni::api {

/// A request to the backend path made of `segments` under "/api/v1/"; each segment is encoded as one segment.
http::Request request(const QByteArray &method, const QStringList &segments);

/// Sets the request's query to `pairs` in the order given, every value percent-encoded as a whole.
void setQuery(http::Request &request, const QList<std::pair<QString, QString>> &pairs);

/// Sends `body` as the request's JSON body, its keys in the order given.
void setBody(http::Request &request, const JsonBody &body);

/// Marks the request as made by `account`: it is dropped before any send once that account has left.
void stampAccount(http::Request &request, const std::optional<AccountStamp> &account);

/// The reply as a map; a FormatError naming `what` when it is anything else.
QVariantMap requireMap(const QVariant &reply, const QString &what);

/// The list under `key` of the reply; a FormatError with the fixed text otherwise.
QVariantList requiredList(const QVariant &reply, const QString &key);

} // namespace tavoni::api
