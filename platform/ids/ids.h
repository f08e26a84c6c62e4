#pragma once

#include "platform/ids/random_source.h"

#include <QString>
#include <QStringView>

namespace tavoni::ids {

/// A random version-4 UUID: 36 characters, lower-case hexadecimal in groups of 8-4-4-4-12 joined by "-".
QString newUuidV4(RandomSource &random = secureRandom());

/// 32 lower-case hexadecimal digits from 16 random bytes.
QString newHexId32(RandomSource &random = secureRandom());

/// 12 lower-case hexadecimal digits, each an independent random digit.
QString newHexId12(RandomSource &random = secureRandom());

/// `prefix` + "_" + `time` in decimal + "_" + a random integer in [0, 2147483647) in lower-case hexadecimal
/// without leading zeros. `time` is whatever clock reading the id's owner uses (milliseconds or seconds).
/// Example: prefixedId(u"job", 1714555800000) gives "job_1714555800000_3f2a9c1".
QString prefixedId(QStringView prefix, qint64 time, RandomSource &random = secureRandom());

} // namespace tavoni::ids
