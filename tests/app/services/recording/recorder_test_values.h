#pragma once

// Small builders of the recorder's channel values, shared by the recording client's tests.

#include "platform/channels/encodable_value.h"

#include <initializer_list>
#include <utility>

namespace tavoni::test {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

inline EncodableValue mapOf(std::initializer_list<std::pair<const char *, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto &[key, value] : entries)
        map[EncodableValue(key)] = value;
    return map;
}

inline EncodableValue listOf(std::initializer_list<EncodableValue> items)
{
    return EncodableList(items);
}

} // namespace tavoni::test
