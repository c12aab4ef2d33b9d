#pragma once

#include "screens/guides/GuideDraftSheets.h"
#include "screens/guides/GuideSheet.h"

#include "learning/GuideDraft.h"
#include "team/TeamTools.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class ClampedText;
class GuideRow;
class HomeSectionHeader;
class LazyRows;
class TeamLink;
class TeamProblemRow;

// "Onboarding guides" on the Team page, all of it the active team's: the
// published guides (one row each, which opens the guide), a guide being
// written or a draft waiting for review, the last problem of writing one,
// and what the feature is for while the team has none. It opens the writer,
// the review and the viewer, and takes the requests notification taps leave
// on the model (open this guide, review the draft). Main thread.
class GuidesSection : public QWidget {
    Q_OBJECT
public:
    enum class State { Writing, DraftReady, Empty, Listing };

    explicit GuidesSection(AppModel &model, QWidget *parent = nullptr);
    ~GuidesSection() override;

    State state() const;
    std::optional<GuideDraft> draft() const;

    void openWriter();
    void openReview();
    void open(const TeamTools::Guide &guide);

    HomeSectionHeader *header() const { return m_header; }
    LazyRows *rows() const { return m_rows; }
    GuideRow *row(int index) const;
    QString draftTitle() const; // empty while no draft row shows
    QPushButton *discardButton() const;
    QPushButton *reviewButton() const { return m_review; }
    QPushButton *emptyButton() const { return m_emptyButton; }
    bool writingShown() const;
    bool draftShown() const;
    bool emptyShown() const;
    QString problemText() const; // empty while not shown

    GuideWriterSheet *writerSheet() const { return m_writer; }
    GuideReviewSheet *reviewSheet() const { return m_reviewSheet; }
    GuideSheet *guideSheet() const { return m_opened; }

Q_SIGNALS:
    // A notification's request was taken (whether or not a sheet opened).
    void requestTaken();

private:
    void refresh();
    void followOpenGuide();
    void followReview();
    QCoro::Task<void> openRequested(QString id);
    template <typename Sheet> void present(QPointer<Sheet> &slot, Sheet *sheet);

    QPointer<AppModel> m_model;
    HomeSectionHeader *m_header;
    QWidget *m_writing;
    QWidget *m_draft;
    ClampedText *m_draftTitle;
    TeamLink *m_discard;
    QPushButton *m_review;
    TeamProblemRow *m_problem;
    QWidget *m_empty;
    QPushButton *m_emptyButton;
    LazyRows *m_rows;
    QPointer<GuideWriterSheet> m_writer;
    QPointer<GuideReviewSheet> m_reviewSheet;
    QPointer<GuideSheet> m_opened;
    quint64 m_openRequest = 0;
};

} // namespace doduvadiv::app
