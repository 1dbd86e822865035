#pragma once

#include <QStringList>
#include <QTabWidget>

class BrowserTabBar;

// The viewer page's tabs, one per open file, closable, with the bar's "+" square. It keeps the
// open files' paths in tab order: tabs are only appended (with addOpenFile), never moved, and a
// close removes the tab and its path together.
class BrowserTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit BrowserTabWidget(QWidget* parent = nullptr);

    BrowserTabBar* browserTabBar() const { return m_browserTabBar; }
    // Absolute paths, entry i for tab i, compared exactly.
    const QStringList& openFiles() const { return m_openFiles; }
    // Appends path unless it is listed already.
    void addOpenFile(const QString& path);

Q_SIGNALS:
    void addFileClicked();
    // A close left no tab.
    void allTabClosed();

public Q_SLOTS:
    void onTabCloseRequested(int index);

private:
    BrowserTabBar* m_browserTabBar;
    QStringList m_openFiles;
};
