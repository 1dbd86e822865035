/*
 * Installs BrowserTabBar in a styled tab widget and forwards its "+" press as addFileClicked. It
 * handles tab close requests itself: it finds the closing page's file path, drops that path from
 * m_openFiles, then removes and deletes the page. If no tab is left afterwards, it emits
 * allTabClosed. A page gives its path either as a DocumentTabWidget or through a "sourceFilePath"
 * property.
 */
#include "reader/workspace/BrowserTabWidget.h"

#include "reader/workspace/BrowserTabBar.h"
#include "reader/workspace/DocumentTabWidget.h"

BrowserTabWidget::BrowserTabWidget(QWidget* parent) : QTabWidget(parent)
{
    m_browserTabBar = new BrowserTabBar(this);
    // Qt requires the custom bar to be set before any tab is added.
    setTabBar(m_browserTabBar);

    setTabsClosable(true);
    setDocumentMode(true);
    setUsesScrollButtons(false);
    // Drops are taken by the viewer page's event filter.
    setAcceptDrops(true);

    setStyleSheet(QStringLiteral(
        "QTabWidget { background: none; border: none; }"
        "QTabWidget::pane { background-color: transparent; }"
        "QTabBar { background-color: #e6e6e6; qproperty-drawBase: 0; border: none;"
        " border-bottom: 1px solid #CFD4DA; }"
        "QTabWidget::tab-bar { alignment: left; background-color: #F8F9FA; }"
        "QTabBar::tab { font-size: 12px; background: #F1F3F5; border: none;"
        " border-bottom: 1px solid #CFD4DA; color: #485056; margin: 0px; padding: 5px 8px; }"
        "QTabBar::tab:selected { background: #ffffff; border: none; border-left: 1px solid #CFD4DA;"
        " border-right: 1px solid #CFD4DA; border-top: 1px solid #CFD4DA; margin: 0px;"
        " margin-bottom: -1px; padding: 5px 8px; }"
        "QTabBar::tab:hover { background: #E7EDF3; }"
        "QTabBar::close-button { subcontrol-position: right; border-image: url(:/img/close-16.png); }"
        "QTabBar::close-button:hover { background-color: rgb(183, 183, 183); }"));

    connect(m_browserTabBar, &BrowserTabBar::addTabRequested, this, &BrowserTabWidget::addFileClicked);
    connect(this, &QTabWidget::tabCloseRequested, this, &BrowserTabWidget::onTabCloseRequested);
}

void BrowserTabWidget::addOpenFile(const QString& path)
{
    // Compared exactly and case-sensitively, so two spellings of one path are listed twice.
    if (!m_openFiles.contains(path)) {
        m_openFiles.append(path);
    }
}

void BrowserTabWidget::onTabCloseRequested(int index)
{
    QWidget* page = widget(index);
    if (!page) {
        return;
    }
    QString path;
    if (auto* tab = qobject_cast<DocumentTabWidget*>(page)) {
        path = tab->filePath();
    } else {
        // Pages other than document tabs carry their path as a dynamic property; without it the
        // path is empty.
        path = page->property("sourceFilePath").toString();
    }
    // An empty path leaves the list as it is.
    if (!path.isEmpty()) {
        m_openFiles.removeAll(path);
    }

    // removeTab does not delete the page, so it is deleted here, after it has left the tab widget.
    removeTab(index);
    delete page;

    if (count() == 0) {
        // Emitted only when this close emptied the widget.
        Q_EMIT allTabClosed();
    }
}
