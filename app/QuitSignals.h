#pragma once

#include <QObject>

class QSocketNotifier;

namespace doduvadiv::app {

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread (through
// a pipe the handler writes one byte to), so a logout or a kill ends the
// application through its ordinary quit and the live meeting is saved.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void quitRequested(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace doduvadiv::app
