/*
 * Builds a frameless, modal progress card: a title, a thin progress bar, a detail line and a
 * Cancel button laid out on a rounded child widget. It is centred once, in the constructor. The
 * bar runs from 0 to 1000, so onProgress scales current over total to that range. onFinished fills
 * the bar and hides the card. The mouse handlers move the dialog while the left button is held,
 * keeping the grabbed point under the cursor.
 */
#include "reader/workspace/DocumentProgressDialog.h"

#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Progress is shown in thousandths of the job.
constexpr int kBarMaximum = 1000;
// A 40-character title becomes its first 34 characters plus "...", 37 in all; a 38-character title
// is shown whole.
constexpr int kLongTitle = 39;
constexpr int kShortenedTitle = 34;

} // namespace

DocumentProgressDialog::DocumentProgressDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    // Frameless and translucent, so only the card's rounded shape is visible.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // The card is given the same fixed size, so it covers the whole dialog.
    setFixedSize(380, 100);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("card"));
    card->setGeometry(0, 0, 380, 100);
    // A plain QWidget paints a style-sheet background only with this attribute.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#card { background-color: rgb(250,250,250); border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(0);

    m_titleLabel = new QLabel(
        title.size() >= kLongTitle ? title.left(kShortenedTitle) + QStringLiteral("...") : title, card);
    m_titleLabel->setMinimumHeight(16);
    m_titleLabel->setStyleSheet(
        QStringLiteral("color: #111827; font-size: 13px; font-weight: 600; background: transparent;"));

    m_progressBar = new QProgressBar(card);
    m_progressBar->setRange(0, kBarMaximum);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(3);
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar { background-color: #e5e7eb; border: none; border-radius: 2px; }"
                       " QProgressBar::chunk { background-color: #2563eb; border-radius: 2px; }"));

    m_detailLabel = new QLabel(tr("Loading"), card);
    m_detailLabel->setMinimumHeight(14);
    m_detailLabel->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px; background: transparent;"));

    m_cancelButton = new QPushButton(tr("Cancel"), card);
    m_cancelButton->setFixedSize(86, 24);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    // Without focus or default status, neither Enter nor Space can press Cancel.
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setDefault(false);
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: 1px solid #d6d6d6; border-radius: "
                       "2px; color: #6b7280;"
                       " font-size: 11px; } QPushButton:hover { color: #111827; border-color: #111827; }"));

    layout->addWidget(m_titleLabel);
    layout->addSpacing(10);
    layout->addWidget(m_progressBar);
    layout->addSpacing(6);
    layout->addWidget(m_detailLabel);
    layout->addSpacing(6);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);

    connect(m_cancelButton, &QPushButton::clicked, this, [this]() {
        // Disabled first, so a second click cannot emit the signal again.
        m_cancelButton->setEnabled(false);
        Q_EMIT cancelRequested();
    });

    // Called after setFixedSize, so rect() already has the final 380 by 100 size.
    centre(parent);
}

DocumentProgressDialog::~DocumentProgressDialog()
{
    qDebug() << "~DocumentProgressDialog";
}

void DocumentProgressDialog::centre(QWidget* parent)
{
    QRect reference;
    if (parent) {
        QWidget* window = parent->window();
        // A hidden window's frame geometry gives no reliable place, so the parent's own global
        // rectangle is used.
        reference = window->isVisible() ? window->frameGeometry()
                                        : QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        reference = screen->availableGeometry();
    } else {
        return;
    }
    // Example: a reference centred on (960, 540) and a rect() centre of (189, 49) put the top-left
    // at (771, 491).
    move(reference.center() - rect().center());
}

void DocumentProgressDialog::onProgress(int current, int total, const QString& detail)
{
    if (total <= 0) {
        m_progressBar->setRange(0, 0);
    } else {
        // Example: 37 of 120 gives 37 * 1000 / 120 = 308.3, shown as 308; a current above total
        // shows 1000, and one below 0 shows 0. The double keeps current * 1000 from overflowing an
        // int.
        const double value = double(std::clamp(current, 0, total)) * kBarMaximum / total;
        m_progressBar->setValue(int(std::lround(value)));
    }
    if (!detail.isEmpty()) {
        m_detailLabel->setText(detail);
    }
}

void DocumentProgressDialog::onFinished(bool /*success*/)
{
    m_cancelButton->setEnabled(false);
    // The range is restored first, since onProgress may have left it at 0..0 for the busy
    // indicator.
    m_progressBar->setRange(0, kBarMaximum);
    m_progressBar->setValue(kBarMaximum);
    // Only hidden; the object and its signal connections stay alive.
    hide();
    qDebug() << "DocumentProgressDialog close";
}

void DocumentProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // Space would press the focused button; the card has nothing to press.
    if (event->key() == Qt::Key_Space) {
        // Accepted so that QDialog's own key handling never sees it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DocumentProgressDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored, so other buttons pass on to the parent.
        event->ignore();
        return;
    }
    m_dragging = true;
    // Offset from the frame's top-left to the grab point, kept for the whole drag.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void DocumentProgressDialog::mouseMoveEvent(QMouseEvent* event)
{
    // Also requires the left button to be down now, so a release that never arrived here does not
    // leave the card following the cursor.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void DocumentProgressDialog::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends a drag, whichever button it was.
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
