#pragma once

class QLineEdit;

namespace doduvadiv {
class WorkspaceData;
}

namespace doduvadiv::app {

// Ties a name and a role field to the workspace's profile: every keystroke
// stores the whole profile as typed (nothing trimmed or checked), and a change
// made elsewhere is shown without moving the cursor of the field being typed
// in. The connections end with the fields. Main thread.
void bindProfileFields(QLineEdit *name, QLineEdit *role, WorkspaceData *data);

} // namespace doduvadiv::app
