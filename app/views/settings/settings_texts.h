#pragma once

#include "app/services/api/account_records.h"

// moc never reads this header; instant.h pulls in C++20 headers it cannot parse.
#include "platform/time/instant.h"

#include <QDate>
#include <QString>

#include <exception>
#include <optional>

namespace tavoni {

/// The settings screen's fixed texts and the small rules behind them.
namespace settings_texts {

inline const QString deletionCancelled = QStringLiteral("계정 삭제를 취소했어요. 계정이 복구됐어요.");
inline const QString noDeletionPending = QStringLiteral("삭제 예정인 계정이 없어요. 이미 정상 상태예요.");
inline const QString cancelFailed = QStringLiteral("삭제 취소에 실패했어요. 잠시 후 다시 시도해주세요.");
inline const QString logoutFailed = QStringLiteral("로그아웃에 실패했어요. 잠시 후 다시 시도해주세요.");
inline const QString storageSaveFailed = QStringLiteral("설정을 저장하지 못했어요. 다시 시도해 주세요.");
inline const QString samplePreparing = QStringLiteral("샘플 강의를 준비하는 중이에요. 잠시 후 다시 눌러주세요.");
/// The word the user types to confirm a deletion.
inline const QString deleteWord = QStringLiteral("삭제");
/// Days a deleted account can still be restored when the server does not say.
constexpr int defaultGraceDays = 30;

/// "2025년 3월 4일": plain numbers without leading zeros.
QString date(QDate day);
/// The deletion banner's sentence for a deletion that takes effect at `at`, dated in the local zone.
QString deletionBanner(time::Instant at);
/// The delete button is enabled only for the confirmation word, blanks around it allowed and none inside.
bool deletionConfirmed(const QString &typed);
/// The server's grace period, or 30 days when it gave none.
int graceDays(const AccountDeletion &answer);
/// The body of the dialog shown once the deletion is scheduled.
QString deletionScheduled(int graceDays);
/// What the user reads when the help chat page could not be opened.
QString helpChatFallback(const QString &supportEmail);
/// "Tavoni v1.2.3", or "Tavoni" while the version is not known.
QString versionLine(const std::optional<QString> &version);
/// The user's sentence for a failed account request: the backend's mapped message, never the failure's own text.
QString failureSentence(const std::exception_ptr &failure);
/// The HTTP status of a failed request, 0 for any other failure.
int statusOf(const std::exception_ptr &failure);

} // namespace settings_texts

} // namespace tavoni
