#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>

namespace doduvadiv::app {

// A row of overlapping round initials, each face over the one after it, with
// the full name as hover help; names beyond `limit` become one gray "+n"
// face. Each name keeps its hue. Main thread.
class FacePile : public QWidget {
    Q_OBJECT
public:
    FacePile(int size, int limit, QWidget *parent = nullptr);

    void setNames(const QStringList &names);
    const QStringList &names() const { return m_names; }
    // What each drawn face reads, left to right ("+2" last when names were left out).
    QStringList faceTexts() const;
    static QString initials(const QString &name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Face {
        QString text;
        std::optional<double> hue;
        QString help;
    };
    std::vector<Face> faces() const;
    // Left edge of face `i`.
    int faceX(int i) const;

    int m_size;
    int m_limit;
    QStringList m_names;
};

} // namespace doduvadiv::app
