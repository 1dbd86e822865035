/*
 * Shows four render settings read from the given store, writes them back on accept, and on reset
 * restores the defaults in the widgets only.
 */
#include "reader/core/PdfSettingsWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSettings>

namespace tesserin {

namespace {

// These defaults apply both when a key is missing from the store and on reset.
const bool kDefaultAntialiasing = true;
const bool kDefaultTextAntialiasing = true;
const bool kDefaultTextHinting = false;
// The backend is stored as the combo box item's data, not as its index.
const int kSplashBackend = 0;

} // namespace

PdfSettingsWidget::PdfSettingsWidget(QSettings* settings, QWidget* parent)
    : SettingsWidget(parent), m_settings(settings), m_antialiasing(new QCheckBox(this)),
      m_textAntialiasing(new QCheckBox(this)), m_textHinting(new QCheckBox(this)),
      m_backend(new QComboBox(this))
{
    m_backend->addItem(tr("Splash"), kSplashBackend);

    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Antialiasing:"), m_antialiasing);
    layout->addRow(tr("Text antialiasing:"), m_textAntialiasing);
    layout->addRow(tr("Text hinting:"), m_textHinting);
    layout->addRow(tr("Backend:"), m_backend);

    m_antialiasing->setChecked(
        m_settings->value(QStringLiteral("antialiasing"), kDefaultAntialiasing).toBool());
    m_textAntialiasing->setChecked(
        m_settings->value(QStringLiteral("textAntialiasing"), kDefaultTextAntialiasing).toBool());
    m_textHinting->setChecked(m_settings->value(QStringLiteral("textHinting"), kDefaultTextHinting).toBool());
    const int backendIndex =
        m_backend->findData(m_settings->value(QStringLiteral("backend"), kSplashBackend).toInt());
    // findData returns -1 when the stored backend matches no item; qMax then selects item 0, so an
    // unknown value such as 3 shows Splash.
    m_backend->setCurrentIndex(qMax(0, backendIndex));
}

void PdfSettingsWidget::accept()
{
    m_settings->setValue(QStringLiteral("antialiasing"), m_antialiasing->isChecked());
    m_settings->setValue(QStringLiteral("textAntialiasing"), m_textAntialiasing->isChecked());
    m_settings->setValue(QStringLiteral("textHinting"), m_textHinting->isChecked());
    // Stores the item's data, matching what the constructor looks up with findData.
    m_settings->setValue(QStringLiteral("backend"), m_backend->currentData().toInt());
}

// Only the widgets change here; the store keeps its values until the next accept.
void PdfSettingsWidget::reset()
{
    m_antialiasing->setChecked(kDefaultAntialiasing);
    m_textAntialiasing->setChecked(kDefaultTextAntialiasing);
    m_textHinting->setChecked(kDefaultTextHinting);
    m_backend->setCurrentIndex(m_backend->findData(kSplashBackend));
}

} // namespace tesserin
