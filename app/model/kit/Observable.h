#pragma once

#include <QObject>

namespace doduvadiv {

// The one way a model member changes: the new value is stored, and the
// member's change signal is emitted only when it differs from the old one.
// Returns whether it changed.
template <typename Owner, typename T, typename U>
bool assignObservable(Owner *owner, T &member, U &&value, void (Owner::*changed)()) {
    if (member == value)
        return false;
    member = std::forward<U>(value);
    Q_EMIT(owner->*changed)();
    return true;
}

// An in-place change of a member (appending to a list, editing one record):
// one notification around the whole change.
template <typename Owner, typename T, typename Change>
void modifyObservable(Owner *owner, T &member, Change &&change, void (Owner::*changed)()) {
    change(member);
    Q_EMIT(owner->*changed)();
}

} // namespace doduvadiv
