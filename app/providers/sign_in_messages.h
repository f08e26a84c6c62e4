#pragma once

#include <QString>

namespace tavoni {

// The sentences the login screen shows when a sign-in does not end signed in.

/// The browser could not be opened for a browser sign-in.
inline const QString browserNotOpenedMessage
    = QStringLiteral("로그인 브라우저를 열지 못했어요. 기본 브라우저 설정을 확인해주세요.");
/// The service could not be reached.
inline const QString signInNetworkMessage = QStringLiteral("네트워크 오류가 발생했어요. 잠시 후 다시 시도해주세요.");
/// A browser sign-in was abandoned.
inline const QString signInNotCompletedMessage = QStringLiteral("로그인이 완료되지 않았어요. 다시 시도해주세요.");
/// The code of a sign-in link was refused for good.
inline const QString signInLinkRefusedMessage = QStringLiteral("로그인을 마치지 못했어요. 다시 시도해 주세요.");
/// The device still holds another account's records.
inline const QString deviceNotClearedMessage
    = QStringLiteral("이전 계정 자료를 정리하지 못해 로그인을 멈췄어요. 앱을 다시 켠 뒤 로그인해 주세요.");

/// The Korean sentence for an error text of the authentication service: the first known fragment found in the
/// lower-cased text decides, a general sentence covers the rest.
QString translateAuthError(const QString &text);

} // namespace tavoni
