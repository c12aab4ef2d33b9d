#include "widgets/ProfileFields.h"

#include "model/meetings/WorkspaceData.h"

#include <QLineEdit>
#include <QPointer>

namespace doduvadiv::app {

void bindProfileFields(QLineEdit *name, QLineEdit *role, WorkspaceData *data) {
    QPointer<WorkspaceData> owner(data);
    auto show = [name, role, owner] {
        if (!owner)
            return;
        // Only a different text is set: setting the same one would move the cursor.
        const UserProfile &profile = owner->profile();
        if (name->text() != profile.name)
            name->setText(profile.name);
        if (role->text() != profile.role)
            role->setText(profile.role);
    };
    show();
    QObject::connect(name, &QLineEdit::textEdited, name, [owner](const QString &text) {
        if (!owner)
            return;
        UserProfile profile = owner->profile();
        profile.name = text;
        owner->setProfile(profile);
    });
    QObject::connect(role, &QLineEdit::textEdited, role, [owner](const QString &text) {
        if (!owner)
            return;
        UserProfile profile = owner->profile();
        profile.role = text;
        owner->setProfile(profile);
    });
    // Both fields belong to one form: the name field's lifetime ends the refresh.
    QObject::connect(data, &WorkspaceData::profileChanged, name, show);
}

} // namespace doduvadiv::app
