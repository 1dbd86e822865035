#include "main/About.h"
#include "ui_About.h"

#include "services/MultiLanguage.h"
#include "services/ProductConstants.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QIcon>
#include <QUrl>

About::About(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::About>())
{
    ui->setupUi(this);
    // showAboutDialog keeps no pointer, so the dialog frees itself once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    constexpr int kIconSide = 75;
    // Rendered at the widget's device pixel ratio so the icon stays sharp on high-density screens.
    ui->iconLabel->setPixmap(QGuiApplication::windowIcon().pixmap(
        QSize(kIconSide, kIconSide), devicePixelRatioF(), QIcon::Normal, QIcon::Off));
    ui->lab_copyright->setTextFormat(Qt::RichText);
    ui->lab_copyright->setText(
        tr("Copyright %1 %2 Orvane. All rights reserved.")
            .arg(QStringLiteral("&copy;"), QString::number(QDate::currentDate().year())));
    ui->lab_product->setText(ProductConstants::PRODUCT_FULL_NAME);
    ui->lab_version->setText(tr("Version %1").arg(ProductConstants::APP_VERSION));
    connect(ui->btnMoreInfo, &QPushButton::clicked, this, &About::onMoreInfoClicked);
}

About::~About() = default;

void About::onMoreInfoClicked()
{
    const QString address = MultiLanguage::instance()->localizedUrl(ProductConstants::PRODUCT_PAGE_URL);
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void showAboutDialog(QWidget* parent)
{
    // With a null parent the active window is used, and that may itself be null.
    auto* dialog = new About(parent ? parent : QApplication::activeWindow());
    dialog->exec();
}
