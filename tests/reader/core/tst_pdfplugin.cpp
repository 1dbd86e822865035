/*
 * Tests the PDF plugin through its generic plugin interface, and tests its settings page, which
 * reads and writes the render settings store. init clears that store before each test, so values
 * written by one test do not show up in the next. The rows helper flattens the page's form into
 * "label value" lines, so a whole page can be compared in one QCOMPARE.
 */
#include "reader/core/Document.h"
#include "reader/core/PdfPlugin.h"
#include "reader/core/PdfSettingsWidget.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSettings>

#include <memory>

using namespace tesserin;

namespace {

std::unique_ptr<QSettings> pluginSettings()
{
    // Opens the render store afresh on each call; each QSettings writes its changes back when it
    // is destroyed.
    return testsupport::readerStore(SettingsStores::Render);
}

// The settings page's rows as "label value" lines, in form order.
QStringList rows(const QWidget& widget)
{
    QStringList lines;
    const auto* layout = qobject_cast<const QFormLayout*>(widget.layout());
    // Every row must have a QLabel and a field; a field that is neither a check box nor a combo
    // box gives an empty value, and a combo shows its current text and its item count.
    for (int row = 0; row < layout->rowCount(); ++row) {
        const auto* label = qobject_cast<QLabel*>(layout->itemAt(row, QFormLayout::LabelRole)->widget());
        QWidget* field = layout->itemAt(row, QFormLayout::FieldRole)->widget();
        QString value;
        if (const auto* checkBox = qobject_cast<QCheckBox*>(field)) {
            value = checkBox->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        } else if (const auto* comboBox = qobject_cast<QComboBox*>(field)) {
            value = QStringLiteral("%1 of %2").arg(comboBox->currentText()).arg(comboBox->count());
        }
        lines.append(label->text() + QLatin1Char(' ') + value);
    }
    return lines;
}

} // namespace

class tst_PdfPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        const auto settings = pluginSettings();
        settings->clear();
        settings->sync();
    }

    void loadsThroughTheInterface()
    {
        PdfPlugin pdfPlugin;
        // qobject_cast to the interface succeeds only if PdfPlugin declares Plugin, so the loads
        // below use the interface alone.
        const Plugin* plugin = qobject_cast<Plugin*>(&pdfPlugin);
        QVERIFY(plugin);
        const std::unique_ptr<Model::Document> document(
            plugin->loadDocument(testsupport::fixturePath(QStringLiteral("pages-8.pdf"))));
        QVERIFY(document);
        QCOMPARE(document->numberOfPages(), 8);
        // A malformed file must give a null document, not one with no pages.
        QVERIFY(!std::unique_ptr<Model::Document>(
            plugin->loadDocument(testsupport::fixturePath(QStringLiteral("malformed-garbage.pdf")))));
    }

    // The page shows the store, accepting writes all four keys, resetting shows the defaults and
    // writes nothing until accepted.
    void settingsPage()
    {
        {
            // The scope ends this QSettings before the page is created, so its two writes reach
            // the store first.
            const auto settings = pluginSettings();
            settings->setValue(QStringLiteral("antialiasing"), false);
            settings->setValue(QStringLiteral("textHinting"), true);
        }
        PdfPlugin plugin;
        const std::unique_ptr<SettingsWidget> page(plugin.createSettingsWidget());
        QCOMPARE(rows(*page), QStringList({"Antialiasing: off", "Text antialiasing: on", "Text hinting: on",
                                           "Backend: Splash of 1"}));

        // Reset changes only the widgets: the store still holds false for antialiasing until
        // accept.
        page->reset();
        QCOMPARE(rows(*page), QStringList({"Antialiasing: on", "Text antialiasing: on", "Text hinting: off",
                                           "Backend: Splash of 1"}));
        QCOMPARE(pluginSettings()->value(QStringLiteral("antialiasing")).toBool(), false);

        // The second check box is text antialiasing, in the row order shown above; turning it off
        // shows that accept writes the widgets' values, not the defaults.
        page->findChildren<QCheckBox*>().at(1)->setChecked(false);
        page->accept();
        const auto settings = pluginSettings();
        QCOMPARE(settings->value(QStringLiteral("antialiasing")).toBool(), true);
        QCOMPARE(settings->value(QStringLiteral("textAntialiasing")).toBool(), false);
        QCOMPARE(settings->value(QStringLiteral("textHinting")).toBool(), false);
        // The backend combo has one entry, so index 0 is the only value it can write.
        QCOMPARE(settings->value(QStringLiteral("backend")).toInt(), 0);
    }
};

PAGEMOOR_TEST_MAIN(tst_PdfPlugin)
#include "tst_pdfplugin.moc"
