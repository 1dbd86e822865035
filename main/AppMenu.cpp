/*
 * Builds the drop-down menu of a window's button for a window kind. Kinds 0 and 1 get Recent Files
 * and Bookmarks submenus, and kind 1 also gets Remove Installed Modules. menu() builds the menu on
 * its first call and then hands back the same one. Entries carry MenuData values that two
 * triggered slots dispatch on. The Recent Files and module submenus are refilled each time they
 * open, and retranslateUi sets every text, both at build time and whenever the language changes.
 * attachAppMenu creates an AppMenu and hangs its menu on a button.
 */
#include "main/AppMenu.h"

#include "main/About.h"

#include "services/AppConfig.h"
#include "services/MultiLanguage.h"
#include "services/ProductConstants.h"
#include "services/RecentFiles.h"
#include "services/UpdateCheck.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

namespace {

// The data each help and bookmark entry carries; the slots dispatch on it.
enum MenuData
{
    // The bookmark values reuse the FileAction values, so the slot can cast the data straight
    // back; help entries use 100 and up.
    AddBookmarkData = AppMenu::AddBookmark,
    ManageBookmarksData = AppMenu::OpenManagerBookmarks,
    UserGuideData = 100,
    FaqData = 101,
    FeedbackData = 102,
    AboutData = 103,
    CheckUpdatesData = 104,
    ShowLogData = 105,
};

// The maker's pages open exactly as the constants hold them, without a language folder.
void openWebPage(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

// Parented to the menu, so they are freed with it; the text is set later by retranslateUi.
QAction* newDataAction(QMenu* menu, int data)
{
    auto* action = new QAction(menu);
    action->setData(data);
    return action;
}

// A file name shown as a menu text: '&' would otherwise mark the next letter as the shortcut.
QString menuText(const QString& text)
{
    // For example, "R&D.pdf" becomes "R&&D.pdf" and shows as "R&D.pdf".
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

// The Recent Files submenu exists from construction for kinds 0 and 1 and is refilled on each
// opening; a language change retitles everything.
AppMenu::AppMenu(int kind, QObject* parent) : QObject(parent), kind(kind)
{
    if (kind == 0 || kind == 1) {
        recentFilesMenu = std::make_unique<QMenu>();
        recentFilesMenu->setTitle(tr("Recent Files"));
        connect(recentFilesMenu.get(), &QMenu::aboutToShow, this, &AppMenu::rebuildRecentFilesMenu);
    }
    connect(MultiLanguage::instance(), &MultiLanguage::languageChanged, this, &AppMenu::retranslateUi);
}

AppMenu::~AppMenu() = default;

// For kind 1 with a guide, the resulting order is Recent Files, a separator, Bookmarks, a
// separator, User Guide, Feedback, a separator, Remove Installed Modules, Show Log, Check for
// Updates and About.
QMenu* AppMenu::menu()
{
    if (helpMenu) {
        return helpMenu.get();
    }
    helpMenu = std::make_unique<QMenu>();
    helpMenu->setWindowFlags(helpMenu->windowFlags() | Qt::FramelessWindowHint);
    userGuideAction = newDataAction(helpMenu.get(), UserGuideData);
    faqAction = newDataAction(helpMenu.get(), FaqData);
    feedbackAction = newDataAction(helpMenu.get(), FeedbackData);

    if (!ProductConstants::USER_GUIDE_URL.isEmpty()) {
        helpMenu->addAction(userGuideAction);
    }
    // Only kind 1 offers module removal; its entries come from the provider each time the submenu
    // opens.
    if (kind == 1) {
        removeModulesMenu = std::make_unique<QMenu>();
        removeModulesMenu->setWindowFlags(removeModulesMenu->windowFlags() | Qt::FramelessWindowHint);
        removeModulesMenuAction = removeModulesMenu->menuAction();
        connect(removeModulesMenu.get(), &QMenu::aboutToShow, this, &AppMenu::rebuildRemoveModulesMenu);
    }
    showLogAction = newDataAction(helpMenu.get(), ShowLogData);
    checkUpdatesAction = newDataAction(helpMenu.get(), CheckUpdatesData);
    aboutAction = newDataAction(helpMenu.get(), AboutData);

    helpMenu->addAction(feedbackAction);
    if (removeModulesMenu) {
        helpMenu->addSeparator();
        helpMenu->addMenu(removeModulesMenu.get());
    }
    helpMenu->addAction(showLogAction);
    helpMenu->addAction(checkUpdatesAction);
    helpMenu->addAction(aboutAction);
    connect(helpMenu.get(), &QMenu::triggered, this, &AppMenu::onHelpMenuTriggered);

    if (kind == 0 || kind == 1) {
        bookmarksMenu = std::make_unique<QMenu>();
        addBookmarkAction = newDataAction(bookmarksMenu.get(), AddBookmarkData);
        manageBookmarksAction = newDataAction(bookmarksMenu.get(), ManageBookmarksData);
        bookmarksMenu->addAction(addBookmarkAction);
        bookmarksMenu->addAction(manageBookmarksAction);
        connect(bookmarksMenu.get(), &QMenu::triggered, this, &AppMenu::onBookmarkMenuTriggered);
        // Before "User Guide"; at the end when the guide is not offered.
        QAction* before = helpMenu->actions().contains(userGuideAction) ? userGuideAction : nullptr;
        helpMenu->insertMenu(before, bookmarksMenu.get());
        helpMenu->insertSeparator(before);
    }

    if (recentFilesMenu) {
        recentFilesMenuAction = recentFilesMenu->menuAction();
        // By now the first entry is the Bookmarks submenu, since both submenus exist only for
        // kinds 0 and 1, so Recent Files lands at the very top.
        QAction* first = helpMenu->actions().value(0);
        helpMenu->insertMenu(first, recentFilesMenu.get());
        helpMenu->insertSeparator(first);
    }
    // The actions were created without text, so this call is what names them.
    retranslateUi();
    return helpMenu.get();
}

// Called each time the removal submenu opens; when unset, the submenu shows its empty state.
void AppMenu::setInstalledModulesProvider(std::function<QList<LauncherModuleRemovalItem>()> provider)
{
    installedModulesProvider = std::move(provider);
}

// Entries are numbered from 1 with the escaped file name, and the full path goes in the data and
// tooltip; the second file "/docs/a&b.pdf" gives "2. a&&b.pdf".
void AppMenu::rebuildRecentFilesMenu()
{
    recentFilesMenu->clear();
    const QStringList files = loadRecentFiles();
    if (files.isEmpty()) {
        recentFilesMenu->addAction(tr("No Recent Files"))->setEnabled(false);
        return;
    }
    int number = 0;
    for (const QString& path : files) {
        QAction* action = recentFilesMenu->addAction(
            QStringLiteral("%1. %2").arg(++number).arg(menuText(QFileInfo(path).fileName())));
        action->setData(path);
        action->setToolTip(path);
        // Reads the path from the action when it fires, not when it is built.
        connect(action, &QAction::triggered, this,
                [this, action] { Q_EMIT recentFileTriggered(action->data().toString()); });
    }
}

// One entry per module, emitting its id. With no modules, a disabled placeholder is shown and All
// Modules is disabled too.
void AppMenu::rebuildRemoveModulesMenu()
{
    removeModulesMenu->clear();
    const QList<LauncherModuleRemovalItem> items =
        installedModulesProvider ? installedModulesProvider() : QList<LauncherModuleRemovalItem>();
    for (const LauncherModuleRemovalItem& item : items) {
        QAction* action = removeModulesMenu->addAction(menuText(item.displayName));
        action->setData(item.moduleId);
        connect(action, &QAction::triggered, this,
                [this, action] { Q_EMIT removeInstalledModuleRequested(action->data().toString()); });
    }
    if (items.isEmpty()) {
        removeModulesMenu->addAction(tr("No Installed Modules"))->setEnabled(false);
    }
    removeModulesMenu->addSeparator();
    QAction* all = removeModulesMenu->addAction(tr("All Modules"));
    all->setEnabled(!items.isEmpty());
    connect(all, &QAction::triggered, this, &AppMenu::removeAllInstalledModulesRequested);
}

void AppMenu::onBookmarkMenuTriggered(QAction* action)
{
    // Only the two bookmark values are forwarded, cast back to FileAction.
    const int data = action ? action->data().toInt() : 0;
    if (data == AddBookmarkData || data == ManageBookmarksData) {
        Q_EMIT fileActionTriggered(FileAction(data));
    }
}

void AppMenu::onHelpMenuTriggered(QAction* action)
{
    if (!action) {
        return;
    }
    switch (action->data().toInt()) {
    case UserGuideData:
        openWebPage(ProductConstants::USER_GUIDE_URL);
        break;
    case FaqData:
        openWebPage(ProductConstants::FAQ_URL);
        break;
    case FeedbackData:
        openWebPage(ProductConstants::SUPPORT_URL);
        break;
    case AboutData:
        // Over the active window; with none, the window system places it.
        showAboutDialog();
        break;
    case CheckUpdatesData:
        requestUpdateCheck();
        break;
    case ShowLogData:
        // The log constant is appended directly to the home path.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::homePath() + ProductConstants::LOG_DIR));
        break;
    default:
        // The submenus' entries arrive here too; their data never matches.
        break;
    }
}

// The language number in the sender's data is applied to the live translation first, and then
// stored in the configuration.
void AppMenu::onLanguageActionTriggered()
{
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action) {
        return;
    }
    const int language = action->data().toInt();
    MultiLanguage::instance()->setLanguage(language);
    AppConfig::instance()->setLanguage(language);
}

// Actions not yet built stay null and are skipped. QT_TR_NOOP only marks the strings, and tr
// translates them here on every call.
void AppMenu::retranslateUi()
{
    if (helpMenu) {
        helpMenu->setTitle(tr("Help"));
    }
    if (recentFilesMenu) {
        recentFilesMenu->setTitle(tr("Recent Files"));
    }
    if (removeModulesMenu) {
        removeModulesMenu->setTitle(tr("Remove Installed Modules"));
    }
    if (bookmarksMenu) {
        bookmarksMenu->setTitle(tr("Bookmarks"));
    }
    const std::pair<QAction*, const char*> texts[] = {
        {addBookmarkAction, QT_TR_NOOP("Add Bookmarks")},
        {manageBookmarksAction, QT_TR_NOOP("Manage Bookmarks")},
        {userGuideAction, QT_TR_NOOP("User Guide")},
        {faqAction, QT_TR_NOOP("Product FAQ")},
        {feedbackAction, QT_TR_NOOP("Feedback and Support")},
        {aboutAction, QT_TR_NOOP("About")},
        {checkUpdatesAction, QT_TR_NOOP("Check for Updates")},
        {showLogAction, QT_TR_NOOP("Show Log in Explorer")},
    };
    for (const auto& [action, text] : texts) {
        if (action) {
            action->setText(tr(text));
        }
    }
}

// Returns null for a null button. By default the AppMenu is parented to the button, so it goes
// away with it.
AppMenu* attachAppMenu(QPushButton* button, QObject* parent, int kind)
{
    if (!button) {
        return nullptr;
    }
    auto* appMenu = new AppMenu(kind, parent ? parent : button);
    button->setMenu(appMenu->menu());
    return appMenu;
}
