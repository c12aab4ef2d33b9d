#pragma once

#include "widgets/ScreenTable.h"
#include "agent/Canvas.h"
#include "model/navigation/MainNavigation.h"
#include "records/ArchiveItem.h"
#include "records/MeetingRecord.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class CanvasPane;
class MarkdownView;

// The right-hand pane of the Artifacts screen: one artifact with its title,
// a meta row (created, source meeting, space) and its body (the document,
// slide cards, or the live canvas page), and its actions: copy, export,
// rename, delete. Everything it changes goes through the app model. The
// source meeting is looked up once per artifact text and meetings revision,
// on the thread pool for long texts. Main thread.
class ArchiveDetail : public QWidget {
    Q_OBJECT
public:
    // Texts longer than this are searched for meeting titles off the main thread.
    static constexpr qsizetype backgroundSearchChars = 64 * 1024;

    // The live page of canvases comes from `screens` (the program's is the web one).
    ArchiveDetail(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent = nullptr);
    ~ArchiveDetail() override;

    // Shows the artifact (a fresh copy after the archive changed keeps a canvas's live page).
    void setItem(const ArchiveItem &item);
    const ArchiveItem &item() const { return m_item; }

    // What the pane shows, for tests.
    bool showsCanvas() const;
    QString titleText() const;
    // The meta row's visible pieces, in order ("·" separators included).
    QStringList metaTexts() const;
    QPushButton *sourceButton() const { return m_sourceButton; }
    // The document's text; null while a presentation or canvas shows.
    MarkdownView *body() const;
    QStringList slideTexts() const;
    CanvasPane *canvas() const { return m_canvas; }
    // The source meeting, once known.
    std::optional<QString> sourceID() const;
    bool sourcePending() const { return m_pending; }
    QList<Canvas::MetaPart> canvasMeta() const;
    // Loads these canvases' pages ahead of their first showing, one after
    // another, sources sought first; replaces a list asked for before.
    void prepareCanvases(const QStringList &ids);
    bool preparingCanvases() const { return !m_ahead.isEmpty() || !m_aheadKey.id.isEmpty(); }
    QToolButton *copyButton() const { return m_copy; }
    QToolButton *exportButton() const { return m_export; }
    QMenu *exportMenu() const { return m_exportMenu; }
    QToolButton *renameButton() const { return m_rename; }
    QToolButton *deleteButton() const { return m_delete; }
    QString problemText() const;
    // The rename prompt while open.
    QDialog *renamePrompt() const { return m_renamePrompt; }
    QLineEdit *renameField() const { return m_renameField; }

    void copyMarkdown();
    void exportAs(const QString &extension);
    void openInBrowser();
    void rename();
    void deleteItem();
    void openSource();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The tool buttons show their titles while they fit, their symbols alone (titles in tooltips) when not.
    void fitToolButtons();
    int m_toolTitlesWidth = 0;
    struct SourceKey {
        QString id;
        size_t text = 0;
        quint64 revision = 0;
        bool operator==(const SourceKey &) const = default;
    };
    SourceKey currentKey() const;
    void findSource();
    void redraw();
    void fillMeta();
    void fillBody();
    void showProblem(const std::optional<QString> &problem);
    const MeetingRecord *source() const;
    std::optional<QString> spaceName() const;
    std::optional<QString> spaceName(const ArchiveItem &item, const MeetingRecord *from) const;
    const MeetingRecord *meeting(const std::optional<QString> &id) const;
    QList<Canvas::MetaPart> canvasMeta(const ArchiveItem &item, const std::optional<QString> &sourceID) const;
    void prepareNext();

    QPointer<AppModel> m_model;
    MainNavigation &m_nav;
    ArchiveItem m_item;
    bool m_hasItem = false;

    // The source meeting found for the key.
    SourceKey m_sourceKey;
    size_t m_textHash = 0; // of the shown artifact's text
    std::optional<QString> m_source;
    bool m_pending = false;
    // What long searches found, by artifact: going back to one finds it here.
    QHash<QString, std::pair<SourceKey, std::optional<QString>>> m_found;
    QFutureWatcher<std::optional<QString>> *m_search;
    // Canvases to load ahead, and the one whose source is being sought.
    QStringList m_ahead;
    SourceKey m_aheadKey;
    QFutureWatcher<std::optional<QString>> *m_aheadSearch;

    QLabel *m_problem;
    QToolButton *m_copy;
    QToolButton *m_export;
    QMenu *m_exportMenu;
    QToolButton *m_rename;
    QToolButton *m_delete;
    QStackedWidget *m_stack;
    QScrollArea *m_scroll;
    QLabel *m_title;
    QWidget *m_meta;
    QLabel *m_created;
    QLabel *m_sourceDot;
    QPushButton *m_sourceButton;
    QLabel *m_spaceDot;
    QLabel *m_space;
    QWidget *m_bodyHolder;
    QVBoxLayout *m_bodyLayout;
    MarkdownView *m_body = nullptr;
    QList<QWidget *> m_slides;
    CanvasPane *m_canvas;
    QWidget *m_canvasWidget;
    QPointer<QDialog> m_renamePrompt;
    QLineEdit *m_renameField = nullptr;
};

} // namespace doduvadiv::app
