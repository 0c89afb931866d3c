#pragma once

#include <functional>
#include <type_traits>

// The setter of an observable field: stores the value and sends the owner's change signal only
// when it differs from the value held, so a setter given the current value stays silent. True
// when it changed.
template <typename T, typename Owner, typename Signal>
bool storeChanged(T& field, const std::type_identity_t<T>& value, Owner* owner, Signal changed) {
    if (field == value)
        return false;
    field = value;
    std::invoke(changed, owner);
    return true;
}
