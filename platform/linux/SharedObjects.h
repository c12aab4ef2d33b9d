#pragma once

#include <QByteArray>
#include <QSet>

namespace doduvadiv::SharedObjects {

// What a load brought into the process, to let go of its code pages later
// (BackendModule::dropCodePages) and of nothing else. Any thread.

// The paths of the shared objects in the process now.
QSet<QByteArray> mapped();

// Of the objects mapped since `before`: `root` (a file or library name) and
// those it needs, onwards. Another thread's load in the same moment brings
// in others, which are left out.
QSet<QByteArray> broughtIn(const QSet<QByteArray> &before, const QByteArray &root);

} // namespace doduvadiv::SharedObjects
