#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>

namespace doduvadiv::app {

class MainView;

// The main window: a top-level widget holding the main view. Closing hides
// it; its frame is kept in the settings once a move or resize has settled,
// at every hide and when it goes, and restored when it is made. Main thread.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QString frameName = QStringLiteral("DoduvadivMain");
    static constexpr QSize firstSize{1040, 700};
    static constexpr QSize smallestSize{760, 480};
    // How long the frame must stay put before it is saved.
    static constexpr std::chrono::milliseconds frameSettles{500};

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    MainView *view() const { return m_view; }
    // Replaces the content; the old view goes at the next turn of the event loop.
    void setView(MainView *view);

    // Centred, then the saved frame; a frame off every screen is centred again.
    void placeOnScreen();

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void saveFrame();

    MainView *m_view = nullptr;
    bool m_placed = false;
    QTimer m_frameSave;
};

} // namespace doduvadiv::app
