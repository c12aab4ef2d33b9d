#pragma once

#include "records/TermEntry.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class BusyIndicator;
class MarkdownView;
class ToneLabel;

// The Prep page's study guide: offers to write it from what the user keeps
// getting wrong, shows it with when it was written, offers to rewrite it and
// a round over the terms it names (practiceFocus, for the page's round).
// Follows the model's guide and its writing; keeps nothing of its own.
// Main thread.
class StudyGuidePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString intro =
        QStringLiteral("Doduvadiv looks at what you've got wrong in practice and meeting prep, and writes what to focus "
                       "on and how to remember it.");

    // `entries`: the glossary terms the page practises (those of the selected space).
    StudyGuidePanel(AppModel &model, std::vector<TermEntry> entries, QWidget *parent = nullptr);

    // The page's terms changed (another space was chosen).
    void setEntries(std::vector<TermEntry> entries);

    // Whether the page shows the panel: a guide exists, or something was got wrong.
    static bool wanted(const AppModel &model);
    // The guide's focus keys that are terms of `entries`.
    static QSet<QString> focusSet(const QStringList &focus, const std::vector<TermEntry> &entries);

    // "Write it" or "Update"; hidden while a guide is being written.
    QPushButton *writeButton() const { return m_write; }
    BusyIndicator *spinner() const { return m_spinner; }
    QPushButton *practiceButton() const { return m_practice; }
    // The guide's text as shown (empty without a guide), the intro and the footer.
    QString guideText() const;
    ToneLabel *introLabel() const { return m_intro; }
    ToneLabel *footerLabel() const { return m_footer; }

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    // Practise only these terms.
    void practiceFocus(const QSet<QString> &keys);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QPointer<AppModel> m_model;
    std::vector<TermEntry> m_entries;
    ToneLabel *m_heading;
    QLabel *m_headingIcon;
    BusyIndicator *m_spinner;
    QPushButton *m_write;
    ToneLabel *m_intro;
    MarkdownView *m_guide;
    QWidget *m_footerRow;
    ToneLabel *m_footer;
    QPushButton *m_practice;
};

} // namespace doduvadiv::app
