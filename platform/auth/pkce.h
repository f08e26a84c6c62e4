#pragma once

#include "platform/ids/random_source.h"

#include <QString>
#include <QStringView>

namespace tavoni::auth {

/// A proof key of a browser sign-in: the verifier stays on the device, the challenge goes to the service.
struct PkcePair
{
    QString verifier;
    QString challenge;
};

/// A fresh verifier: base64url (no padding) of 48 random bytes, 64 characters from [A-Za-z0-9_-].
QString newCodeVerifier(ids::RandomSource &random = ids::secureRandom());

/// The S256 challenge of `verifier`: base64url (no padding) of the SHA-256 of its ASCII bytes.
QString codeChallenge(QStringView verifier);

/// A verifier from `random` and its challenge.
PkcePair newPkcePair(ids::RandomSource &random = ids::secureRandom());

} // namespace tavoni::auth
