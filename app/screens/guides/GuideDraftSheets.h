#pragma once

#include <QDialog>
#include "screens/guides/GuideEditor.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {


// Asks who a new guide is for and whether the connected tools may be read,
// then has the app model write it for the active team in the background.
// Once started it shows a note and closes itself when the writing ends
// (with a draft or a problem, both shown by the guides section). Window-modal,
// 600 wide; Escape cancels, Return writes (then closes). Main thread.
class GuideWriterSheet : public QDialog {
    Q_OBJECT
public:
    explicit GuideWriterSheet(AppModel &model, QWidget *parent = nullptr);

    bool started() const { return m_started; }
    void write();

    QLineEdit *focusField() const { return m_focus; }
    QCheckBox *searchToggle() const { return m_search; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *writeButton() const { return m_write; }
    QPushButton *closeButton() const { return m_close; }
    QString noteText() const; // the writing note's first line; empty before starting

private:
    bool writingForTeam() const;
    void followWriting();

    QPointer<AppModel> m_model;
    bool m_started = false;
    bool m_wasWriting = false;
    QStackedWidget *m_faces;
    QLineEdit *m_focus;
    QCheckBox *m_search;
    QPushButton *m_cancel;
    QPushButton *m_write;
    QLabel *m_reading;
    QPushButton *m_close;
};

// The active team's draft in the guide editor; "Share with Team" publishes it
// as a new guide and closes the sheet. A draft gone meanwhile (shared or
// discarded) leaves a note instead. Window-modal, 760 × 640; Escape cancels.
class GuideReviewSheet : public QDialog {
    Q_OBJECT
public:
    explicit GuideReviewSheet(AppModel &model, QWidget *parent = nullptr);

    GuideEditor *editor() const { return m_editor; }
    bool goneShown() const;

private:
    void follow();

    QPointer<AppModel> m_model;
    QStackedWidget *m_faces;
    QLabel *m_gone;
    QPointer<GuideEditor> m_editor;
};

} // namespace doduvadiv::app
