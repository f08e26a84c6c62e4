/*
 * Maps the wording of a failed sign-in to the sentence the user sees, through a fixed table of
 * English fragments searched as substrings, so extra words around a fragment do not matter.
 */
#include "app/providers/sign_in_messages.h"

#include <array>
#include <utility>

namespace tavoni {

QString translateAuthError(const QString &text)
{
    const QString credentials = QStringLiteral("이메일 또는 비밀번호가 일치하지 않아요.");
    const QString registered = QStringLiteral("이미 가입된 이메일이에요.");
    const QString later = QStringLiteral("잠시 후 다시 시도해주세요.");
    const QString weak = QStringLiteral("비밀번호가 너무 약해요. 6자 이상 입력해주세요.");
    // In this order: a text naming both a rate limit and the network is about the rate limit.
    const std::array<std::pair<const char *, QString>, 12> rows { {
        { "invalid login credentials", credentials },
        { "invalid email or password", credentials },
        { "email not confirmed", QStringLiteral("이메일 인증이 필요해요. 받은 메일을 확인해주세요.") },
        { "user already registered", registered },
        { "already registered", registered },
        { "rate limit", later },
        { "too many requests", later },
        { "user not found", QStringLiteral("가입되지 않은 이메일이에요.") },
        { "password should be", weak },
        { "weak password", weak },
        { "network", signInNetworkMessage },
        { "timeout", signInNetworkMessage },
    } };
    // Only the text is lowered, so a fragment in the table must itself be in lower case to match:
    // "Invalid Login Credentials" finds the first row this way.
    const QString lowered = text.toLower();
    for (const auto &[fragment, message] : rows) {
        if (lowered.contains(QLatin1String(fragment)))
            return message;
    }
    // An empty text ends here too, as no fragment is empty, so the caller gets a sentence in every
    // case.
    return QStringLiteral("로그인에 실패했어요. 잠시 후 다시 시도해주세요.");
}

} // namespace tavoni
