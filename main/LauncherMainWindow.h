#pragma once

#include "main/AppMenu.h"
#include "main/LauncherModule.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSize>
#include <QString>

#include <functional>

class HomeModuleCard;
class ModuleLauncher;
class PdfReaderPage;
class QGridLayout;
class QMimeData;
class QStackedWidget;

// The content of the program's top-level window: a home page with one card per format module and
// the PDF viewer page, in a stack. Every way of opening a file ends in openFile, which shows a PDF
// in the viewer page, or makes sure the file's module is installed and starts it; while a module
// runs, the top-level window is hidden, and it comes back when the module ends. GUI thread only.
class LauncherMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit LauncherMainWindow(QWidget* parent = nullptr);
    ~LauncherMainWindow() override;

    // Opens one file by any way in. A call that arrives while another open (or a card's
    // installation) still waits for a dialog is taken up once that one has finished, so files are
    // opened one after another, in the order they came.
    void openFile(const QString& filePath);
    // The menu's Add File command: asks for a file and opens it.
    void promptAddFile();

    // The installed downloadable modules, for the menu's removal submenu.
    QList<AppMenu::LauncherModuleRemovalItem> installedRemovalItems() const;
    // Each asks before it removes anything.
    void removeModule(const QString& moduleId);
    void removeAllModules();

    // True when the module is installed, after running the modal download dialog if it was not.
    bool ensureModuleInstalled(const LauncherModule& module);
    // Starts the module with filePath (none when empty) and hides the window while it runs.
    void launchModule(const LauncherModule& module, const QString& filePath);
    void refreshModuleCards();
    static QString badgeForModule(const QString& id);

    // The launcher's first size for a screen whose available area is availableSize; an invalid size
    // stands for no screen at all.
    static QSize applyInitialSize(const QSize& availableSize);

    void showReaderPage();
    bool isHomePageActive() const;
    HomeModuleCard* moduleCard(const QString& id) const;
    PdfReaderPage* pdfReaderPage() const;

public Q_SLOTS:
    void showHomePage();

Q_SIGNALS:
    void homePageActiveChanged(bool active);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void populateModules(QGridLayout* grid);
    void onCardClicked(const LauncherModule& module);
    void openNow(const QString& filePath);
    void onModuleFinished();
    // Runs work at once, or after the open that is running now when one is (see openFile).
    void runInTurn(const std::function<void()>& work);

    QStackedWidget* stack = nullptr;
    QWidget* homePage = nullptr;
    PdfReaderPage* readerPage = nullptr;
    QHash<QString, HomeModuleCard*> moduleCards;
    ModuleLauncher* moduleLauncher = nullptr;
    bool opening = false;
    QList<std::function<void()>> waitingOpens;
};

// The first local file among the URLs of a drop, or an empty string when there is none (or no
// mime data). Drops on the launcher and on its window frame open this one file.
QString firstLocalFileFromMime(const QMimeData* mimeData);
