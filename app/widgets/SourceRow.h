#pragma once

#include "mcp/SourceCatalog.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;

namespace doduvadiv::app {

// One source of the coding assistant as a row: its display name and a detail
// line, then a switch showing whether it is used, which calls `toggle` with
// the new value; without a toggle, a coloured status chip instead. Main thread.
class SourceRow : public QWidget {
    Q_OBJECT
public:
    SourceRow(const MCPSource &source, std::function<void(bool)> toggle, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    // Shows the source's new state in place (the same name); the switch moves
    // without calling `toggle`.
    void setSource(const MCPSource &source);
    // Absent without a toggle.
    QCheckBox *toggle() const { return m_switch; }
    // The detail line: the raw name when it is not connected, the number of
    // read-only tools when it is on, a recommendation for an unused knowledge tool.
    static QString detail(const MCPSource &source);
    // The chip's text of a source that is not connected.
    static QString statusText(MCPSource::Status status);

protected:
    void changeEvent(QEvent *event) override;

private:
    void tint();

    QString m_name;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QCheckBox *m_switch = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_chip = nullptr;
    QWidget *m_logo = nullptr;
};

} // namespace doduvadiv::app
