#pragma once
// The tray's own hint: a shaped, never-activated window in the info-tip colour with a
// pointer toward the cursor, a title and either one line per monitored account or, while a
// query runs, the status message.

#include "face/PointerShape.h"
#include "face/tray/TrayHintLines.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <vector>

class QLabel;

namespace sdm {

struct AppContext;

class TrayHint : public QWidget
{
    Q_OBJECT
public:
    enum Mode { StatusMode = 0, LinesMode = 1 };

    explicit TrayHint(AppContext &ctx, QWidget *parent = nullptr);

    // Rebuilds the account lines from the records and switches to them.
    void SetInfoTrayTip();
    // The message shown while a query runs; switches to it.
    void setStatusText(const QString &text);
    QString statusText() const { return m_statusText; }
    Mode mode() const { return m_mode; }
    const std::vector<TPhoneInfo> &lines() const { return m_lines; }

    // Shows the hint with its tip at `point`; a negative point means the cursor.
    void ShowAtPoint(QPoint point);
    void ShowAnyAtMousePosition();
    void HideHint();

    // False while a modal window of the program is open: showing does nothing then.
    void setAllowed(bool allowed);
    bool allowed() const { return m_allowed; }

    PointerPlacement placement() const { return m_placement; }
    // The point the tip was last shown at.
    QPoint shownAt() const { return m_point; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    struct LineLabels
    {
        QLabel *alias = nullptr;
        QLabel *colon = nullptr;
        QLabel *value = nullptr;
        QLabel *colon2 = nullptr;
        QLabel *kind = nullptr;
    };

    QLabel *makeLabel(const QString &objectName);
    LineLabels &lineLabels(int i); // created on first use, 0-based
    void hideLineLabels();
    // Lays out the content for the current mode and returns the window's size.
    QSize layoutLines(QPoint point);
    QSize layoutStatus(QPoint point);
    void placeTitle(int top);
    void showHint(QPoint point);
    void checkCursor();
    void refreshIfShown();

    AppContext &m_ctx;
    std::vector<TPhoneInfo> m_lines;
    QString m_statusText;
    Mode m_mode = LinesMode;
    bool m_allowed = true;
    PointerPlacement m_placement = PointerPlacement::BottomRight;
    QPoint m_point;
    QRegion m_shape;
    QTimer m_leaveTimer;

    QLabel *m_titlePicture = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    std::vector<LineLabels> m_lineLabels;
};

} // namespace sdm
