// The calendar module: the desktop's calendar service through libecal,
// loaded by the program with its first calendar access.
#include "Backends.h"
#include "EdsCalendarStore.h"

#include <QObject>

namespace doduvadiv {

class CalendarPlugin : public QObject, public CalendarBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DODUVADIV_CALENDAR_BACKEND_IID)
    Q_INTERFACES(doduvadiv::CalendarBackend)

public:
    std::unique_ptr<CalendarStore> makeCalendarStore() override { return std::make_unique<EdsCalendarStore>(); }
};

} // namespace doduvadiv

#include "CalendarPlugin.moc"
