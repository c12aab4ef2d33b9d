#pragma once

#include "records/ChatAttachment.h"

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace doduvadiv::app {

class BusyIndicator;

// One attached file as a capsule: kind symbol or thumbnail, the name cut in
// its middle, "Reading…"/"Transcribing…" while it is read, a warning with the
// error when reading failed, and a remove button when the owner gives an
// action. Files are opened only inside `root` (the data folder); a picture's
// thumbnail is made on the pool, the kind's symbol showing until then. Main thread.
class AttachmentChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxNameWidth = 180;
    static constexpr int thumbnailSize = 22;

    AttachmentChip(const QString &root, std::function<void()> onRemove = {}, QWidget *parent = nullptr);

    void setFile(const ChatAttachment &file);
    const ChatAttachment &file() const { return m_file; }

    // What shows, for tests.
    QString nameText() const;
    QString statusText() const;
    bool showsThumbnail() const { return m_thumbnail; }
    QString symbolName() const { return m_symbol; }
    bool failedMark() const;
    QString failedTooltip() const;
    QToolButton *removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void showThumbnail(const QString &path);

    QString m_root;
    ChatAttachment m_file;
    bool m_thumbnail = false;
    quint64 m_thumbnailRequest = 0; // the thumbnail still wanted
    QString m_symbol;
    QLabel *m_icon;
    QLabel *m_name;
    BusyIndicator *m_busy;
    QLabel *m_status;
    QLabel *m_warning;
    QToolButton *m_remove = nullptr;
};

} // namespace doduvadiv::app
