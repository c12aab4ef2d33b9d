#pragma once

#include "widgets/HoverRow.h"

#include "records/TermEntry.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace doduvadiv {
class HomeData;
}

namespace doduvadiv::app {

class BusyIndicator;
class ClampedText;
class ClickArea;
class CoachingCallout;
class HomeSectionHeader;
class HoverButton;
class LazyRows;

// The sections of the home page's two columns. Each reads HomeData and is
// refreshed when it updates; their rows follow their item models by id.
// Main thread.

// A muted sentence with a small turning indicator before it.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    ProgressLine(const QString &text, QWidget *parent = nullptr);
    QString text() const;

private:
    ClampedText *m_text;
};

// A titled list: header, rows from an item model, and a sentence in their
// place while there are none.
class ListSection : public QWidget {
    Q_OBJECT
public:
    HomeSectionHeader *header() const { return m_header; }
    LazyRows *rows() const { return m_rows; }
    // The sentence shown instead of rows; empty while it is hidden.
    QString emptyText() const;

protected:
    ListSection(HomeData &data, const QString &title, int spacing, QWidget *parent);
    // Puts the rows under the header (after `before`, when given), the sentence last.
    void setRows(LazyRows *rows, QWidget *before = nullptr);

    HomeData &m_data;
    HomeSectionHeader *m_header;
    LazyRows *m_rows = nullptr;
    ClampedText *m_empty;
};

class UpNextSection : public ListSection {
    Q_OBJECT
public:
    UpNextSection(HomeData &data, QWidget *parent = nullptr);
    void refresh();
    ProgressLine *progress() const { return m_progress; }

private:
    ProgressLine *m_progress;
};

class DeadlinesSection : public ListSection {
    Q_OBJECT
public:
    DeadlinesSection(HomeData &data, QWidget *parent = nullptr);
    void refresh();
};

class TasksSection : public ListSection {
    Q_OBJECT
public:
    TasksSection(HomeData &data, QWidget *parent = nullptr);
    void refresh();
};

class LatestRecapSection : public QWidget {
    Q_OBJECT
public:
    LatestRecapSection(HomeData &data, QWidget *parent = nullptr);
    void refresh();
    HomeSectionHeader *header() const { return m_header; }
    ClickArea *openArea() const { return m_open; }
    QString titleText() const;
    QString summaryText() const;

private:
    HomeData &m_data;
    HomeSectionHeader *m_header;
    ClickArea *m_open;
    ClampedText *m_title;
    ClampedText *m_summary;
};

class CoachingSection : public QWidget {
    Q_OBJECT
public:
    CoachingSection(HomeData &data, QWidget *parent = nullptr);
    void refresh();
    HomeSectionHeader *header() const { return m_header; }
    CoachingCallout *callout() const;
    QString emptyText() const;

private:
    HomeData &m_data;
    HomeSectionHeader *m_header;
    QPointer<CoachingCallout> m_callout;
    ClampedText *m_empty;
};

class LearnedSection : public QWidget {
    Q_OBJECT
public:
    LearnedSection(HomeData &data, QWidget *parent = nullptr);
    void refresh();
    HomeSectionHeader *header() const { return m_header; }
    ProgressLine *progress() const { return m_progress; }
    bool noticeShown() const;
    QString summaryText() const;
    QString countsText() const;
    QToolButton *lessonsToggle() const { return m_lessonsToggle; }
    QStringList lessonTexts() const;
    bool lessonsOpen() const;
    QString emptyText() const;

private:
    HomeData &m_data;
    HomeSectionHeader *m_header;
    QWidget *m_notice;
    ProgressLine *m_progress;
    QWidget *m_review;
    ClampedText *m_summary;
    ClampedText *m_counts;
    QToolButton *m_lessonsToggle;
    QWidget *m_lessons;
    QList<ClampedText *> m_lessonTexts;
    QStringList m_lessonSource;
    ClampedText *m_empty;
};

// One word to learn: rating dot, term and explanation, and "I know this"
// while the pointer is over the row.
class WordRow : public HoverRow {
    Q_OBJECT
public:
    WordRow(HomeData &data, const TermEntry &entry, QWidget *parent = nullptr);
    void setEntry(const TermEntry &entry);
    const TermEntry &entry() const { return m_entry; }
    HoverButton *knowButton() const { return m_know; }
    QString termText() const;
    QColor dotColor() const;

private:
    HomeData &m_data;
    TermEntry m_entry;
    QWidget *m_dot;
    ClampedText *m_term;
    ClampedText *m_explanation;
    HoverButton *m_know;
};

class WordsSection : public ListSection {
    Q_OBJECT
public:
    WordsSection(HomeData &data, QWidget *parent = nullptr);
    void refresh();
};

} // namespace doduvadiv::app
