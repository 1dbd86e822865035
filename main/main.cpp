#include <QApplication>
#include <QLabel>

// Temporary entry point until the start-up sequence lands.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Orvane Pagemoor"));
    label.show();
    return application.exec();
}
