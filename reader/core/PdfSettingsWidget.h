#pragma once

#include "reader/core/SettingsWidget.h"

class QCheckBox;
class QComboBox;
class QSettings;

namespace tesserin {

// Edits the "pdf-plugin" render settings: antialiasing, text antialiasing, text hinting and the
// render backend (Splash only).
class PdfSettingsWidget : public SettingsWidget
{
    Q_OBJECT

public:
    // The store is not owned and must outlive the widget.
    explicit PdfSettingsWidget(QSettings* settings, QWidget* parent = nullptr);

public Q_SLOTS:
    void accept() override;
    void reset() override;

private:
    QSettings* m_settings;
    QCheckBox* m_antialiasing;
    QCheckBox* m_textAntialiasing;
    QCheckBox* m_textHinting;
    QComboBox* m_backend;
};

} // namespace tesserin
