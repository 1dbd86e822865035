#pragma once

#include <QDialog>
#include <QStringList>

class QModelIndex;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

// Lists every bookmark of every file in a tree (file rows with their bookmark rows) and lets the
// user delete, rename and open them. It follows every change of the store and asks its creator to
// show a bookmark through jumpToPage. Modeless; GUI thread only.
class BookmarkListDialog : public QDialog
{
    Q_OBJECT

public:
    // openableFileNames: the bare file names of the documents open in tabs; "Open" is offered
    // only for their bookmarks.
    BookmarkListDialog(const QStringList& openableFileNames, QWidget* parent);

    QTreeView* treeView() const { return m_treeView; }
    QStandardItemModel* model() const { return m_model; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* renameButton() const { return m_renameButton; }
    QPushButton* openButton() const { return m_openButton; }

Q_SIGNALS:
    // A request to show page pageNumber (from 1) of the document named fileName.
    void jumpToPage(const QString& fileName, int pageNumber);

private Q_SLOTS:
    void updateBtnStates();
    void loadTreeData();
    void treeViewItemChanged(QStandardItem* item);
    void onDeleteButtonClicked();

private:
    void openCurrentBookmark();
    void onItemDoubleClicked(const QModelIndex& index);
    void requestJump(const QModelIndex& index);

    QTreeView* m_treeView = nullptr;
    QStandardItemModel* m_model = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_renameButton = nullptr;
    QPushButton* m_openButton = nullptr;
    QStringList m_openableFileNames;
};
