#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

// The small frameless, modal progress card shown while a background job runs: a title, a thin
// bar counting in thousandths, a line of detail and a Cancel button. It knows nothing about the
// job: its owner feeds onProgress and onFinished and answers cancelRequested. It can be dragged
// by any point of the card. GUI thread only.
class DocumentProgressDialog : public QDialog
{
    Q_OBJECT

public:
    // A title of 39 characters or more is cut to 34 followed by "...". Centred on the parent's
    // window when that is visible, else on the parent itself, else on the primary screen.
    DocumentProgressDialog(const QString& title, QWidget* parent);
    ~DocumentProgressDialog() override;

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* detailLabel() const { return m_detailLabel; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* cancelButton() const { return m_cancelButton; }

public Q_SLOTS:
    // total <= 0 shows the busy indicator; an empty detail keeps the previous one.
    void onProgress(int current, int total, const QString& detail);
    // Fills the bar and hides the dialog; deleting it is left to the owner.
    void onFinished(bool success);

Q_SIGNALS:
    // Once: the Cancel button disables itself when pressed.
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void centre(QWidget* parent);

    QLabel* m_titleLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
