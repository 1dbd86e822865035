/*
 * Builds an overlay over the parent with a dimmed backdrop, a centred card, a name field and
 * Cancel and Add buttons. Cancel rejects. Add stores the bookmark for m_fileName and m_page
 * through BookmarkManager, then accepts. Like close(), accepting deletes the dialog because
 * WA_DeleteOnClose is set.
 */
#include "reader/workspace/BookmarkDialog.h"

#include "reader/workspace/BookmarkManager.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

BookmarkDialog::BookmarkDialog(const QString& fileName, int page, QWidget* parent)
    : QDialog(parent), m_fileName(fileName), m_page(page)
{
    // No window type: the dialog is a child widget covering its parent.
    setWindowFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Without a translucent background the half-transparent fill in paintEvent would sit on an
    // opaque window background and the parent would not show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    if (parent) {
        // Covers the parent's whole area in the parent's coordinates; without a parent the dialog
        // keeps its default geometry.
        setGeometry(parent->rect());
    }
    setStyleSheet(QStringLiteral(" * { font-size: 12px; } "));

    auto* outerLayout = new QVBoxLayout(this);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->setSpacing(0);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("contentWidget"));
    card->setFixedSize(350, 115);
    // A plain QWidget paints its style-sheet background and border only with this attribute set.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#contentWidget { background-color: white; border-radius: 10px; "
                                       "border: 1px solid #e0e0e0; }"));
    // The stretchable outer layout with AlignCenter keeps the fixed-size card in the middle of the
    // overlay.
    outerLayout->addWidget(card, 0, Qt::AlignCenter);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(15, 10, 15, 20);

    auto* label = new QLabel(QStringLiteral("Type a name for the bookmark:"), card);
    label->setStyleSheet(QStringLiteral("color: #333333; background: transparent; font-size: 13px;"));
    cardLayout->addWidget(label);

    m_nameEdit = new QLineEdit(card);
    m_nameEdit->setMinimumHeight(22);
    m_nameEdit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #ccc; border-radius: 4px; "
                                             "padding: 4px; } QLineEdit:focus { border: 1px solid #ccc; }"));
    // section() keeps the text before the first dot, so "report.v2.pdf" on page 7 gives
    // "report_7"; a name with no dot is kept whole.
    m_nameEdit->setText(QStringLiteral("%1_%2").arg(fileName.section(QLatin1Char('.'), 0, 0)).arg(page));
    cardLayout->addWidget(m_nameEdit);
    cardLayout->addSpacing(6);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), card);
    cancelButton->setFixedSize(68, 22);
    cancelButton->setStyleSheet(QStringLiteral("QPushButton { background-color: white; color: black; border: "
                                               "1px solid #dcdcdc; border-radius: 4px; }"
                                               " QPushButton:pressed { background-color: #f0f0f0; }"));
    auto* addButton = new QPushButton(QStringLiteral("Add"), card);
    addButton->setFixedSize(68, 22);
    addButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgb(59, 130, 247); color: white; border: none; border-radius: 4px; }"
        " QPushButton:pressed { background-color: rgb(47, 111, 227); }"
        " QPushButton:disabled { background-color: #93c5fd; }"));
    buttonRow->addWidget(cancelButton);
    buttonRow->addWidget(addButton);
    cardLayout->addLayout(buttonRow);

    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(addButton, &QPushButton::clicked, this, &BookmarkDialog::addBookmark);

    // Puts the cursor in the field so the user can edit the proposed name at once.
    m_nameEdit->setFocus();
}

BookmarkDialog::~BookmarkDialog()
{
    qDebug() << "~BookmarkDialog";
}

void BookmarkDialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Black at alpha 100 of 255 dims the parent's area around the card.
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
}

void BookmarkDialog::addBookmark()
{
    // The name is taken as typed: only an empty field is refused.
    const QString title = m_nameEdit->text();
    // An empty name leaves the dialog open with nothing stored.
    if (title.isEmpty()) {
        return;
    }
    // The store is written before accept(), since accepting deletes the dialog.
    BookmarkManager::instance()->addBookmark(m_fileName, m_page, title);
    accept();
}
