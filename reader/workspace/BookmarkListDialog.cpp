/*
 * Shows the store's JSON as a two-level tree: one row per file entry, and under it one row per
 * bookmark with the title as its text and the page under Qt::UserRole. The tree is rebuilt from
 * the store at construction and after every bookmarksChanged. Rename edits a bookmark row in
 * place, and the itemChanged that follows writes the new title back. Delete removes the item from
 * the store and from the model. Open and double-click emit jumpToPage with the parent row's file
 * name and the row's page.
 */
#include "reader/workspace/BookmarkListDialog.h"

#include "reader/workspace/BookmarkManager.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Bar buttons are not auto-default, so Enter in the dialog presses none of them; they start
// disabled until updateBtnStates sees a selection.
QPushButton* barButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(68, 22);
    button->setAutoDefault(false);
    button->setEnabled(false);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: white; color: black; border: 1px solid #dcdcdc; border-radius: 4px;"
        " font-size: 12px; } QPushButton:pressed { background-color: #f0f0f0; }"
        " QPushButton:disabled { color: #aaaaaa; border: 1px solid #eeeeee; }"));
    return button;
}

} // namespace

BookmarkListDialog::BookmarkListDialog(const QStringList& openableFileNames, QWidget* parent)
    : QDialog(parent), m_openableFileNames(openableFileNames)
{
    setWindowTitle(QStringLiteral("Bookmarks"));
    setFixedSize(500, 528);
    setStyleSheet(QStringLiteral("* { font-size: 12px; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_model = new QStandardItemModel(this);
    m_treeView = new QTreeView(this);
    m_treeView->setModel(m_model);
    m_treeView->setHeaderHidden(true);
    m_treeView->setAlternatingRowColors(true);
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setIndentation(20);
    m_treeView->setStyleSheet(QStringLiteral(
        "QTreeView { border: none; color: black; background-color: white; alternate-background-color: "
        "#F7F7F7; }"
        " QTreeView::item { height: 20px; }"
        " QTreeView QLineEdit { background-color: white; color: black; border: 1px solid rgb(59, 130, 247);"
        " border-radius: 2px; padding: 0px; margin: 2px; font-size: 12px; }"));
    layout->addWidget(m_treeView);

    // Runs before the bar buttons exist, which is why loadTreeData checks m_deleteButton before
    // updating them.
    loadTreeData();

    auto* bar = new QWidget(this);
    bar->setFixedHeight(72);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(20, 0, 20, 0);
    barLayout->setSpacing(10);
    barLayout->addStretch();
    m_deleteButton = barButton(QStringLiteral("Delete"), bar);
    m_renameButton = barButton(QStringLiteral("Rename"), bar);
    m_openButton = barButton(QStringLiteral("Open"), bar);
    barLayout->addWidget(m_deleteButton);
    barLayout->addWidget(m_renameButton);
    barLayout->addWidget(m_openButton);
    layout->addWidget(bar);

    // Connected after setModel, because setting a model gives the view a new selection model.
    connect(m_treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BookmarkListDialog::updateBtnStates);
    connect(m_renameButton, &QPushButton::clicked, this,
            [this]() { m_treeView->edit(m_treeView->currentIndex()); });
    connect(m_openButton, &QPushButton::clicked, this, &BookmarkListDialog::openCurrentBookmark);
    connect(m_treeView, &QTreeView::doubleClicked, this, &BookmarkListDialog::onItemDoubleClicked);
    connect(m_model, &QStandardItemModel::itemChanged, this, &BookmarkListDialog::treeViewItemChanged);
    connect(m_deleteButton, &QPushButton::clicked, this, &BookmarkListDialog::onDeleteButtonClicked);
    // Queued, so the reload runs later from the event loop and never clears the model while
    // itemChanged or removeRow is still on the stack.
    connect(BookmarkManager::instance(), &BookmarkManager::bookmarksChanged, this,
            &BookmarkListDialog::loadTreeData, Qt::QueuedConnection);
}

void BookmarkListDialog::updateBtnStates()
{
    const QModelIndex index = m_treeView->currentIndex();
    // Bookmark rows are the ones with a valid parent; file rows are top-level.
    const bool isBookmark = index.isValid() && index.parent().isValid();
    m_deleteButton->setEnabled(index.isValid());
    m_renameButton->setEnabled(isBookmark);
    // Open is offered only when the bookmark's file name is among the names of the open documents.
    m_openButton->setEnabled(
        isBookmark && m_openableFileNames.contains(index.parent().data().toString(), Qt::CaseSensitive));
}

void BookmarkListDialog::loadTreeData()
{
    // Every row is complete before it enters the model, so filling the tree never looks like an
    // edit (an itemChanged here would rename, save and reload again without end).
    m_model->clear();
    // clear() drops the header labels too, so they are set again.
    m_model->setHorizontalHeaderLabels({QStringLiteral("Bookmarks")});
    const QJsonArray entries =
        BookmarkManager::instance()->loadJson().value(QStringLiteral("bookmarks")).toArray();
    for (const QJsonValue& entryValue : entries) {
        const QJsonObject entry = entryValue.toObject();
        auto* fileRow = new QStandardItem(entry.value(QStringLiteral("fileName")).toString());
        fileRow->setEditable(false);
        const QJsonArray children = entry.value(QStringLiteral("children")).toArray();
        for (const QJsonValue& childValue : children) {
            const QJsonObject child = childValue.toObject();
            auto* bookmarkRow = new QStandardItem(child.value(QStringLiteral("title")).toString());
            // A bookmark entry without a page gets 0.
            bookmarkRow->setData(child.value(QStringLiteral("page")).toInt(0), Qt::UserRole);
            fileRow->appendRow(bookmarkRow);
        }
        m_model->appendRow(fileRow);
    }
    // Every file row is opened after each reload, so collapsed rows do not stay collapsed.
    m_treeView->expandAll();
    // Null on the first call from the constructor, before the bar is built.
    if (m_deleteButton) {
        updateBtnStates();
    }
}

void BookmarkListDialog::treeViewItemChanged(QStandardItem* item)
{
    // File rows are top-level and are never renamed here.
    if (!item || !item->parent()) {
        return;
    }
    const QString fileName = item->parent()->text();
    // The bookmark is identified by its file row's name and its stored page, and the edited text
    // becomes its new title.
    BookmarkManager::instance()->renameBookmark(fileName, item->data(Qt::UserRole).toInt(), item->text());
    qDebug() << "书签重命名成功:" << fileName << " -> " << item->text();
}

void BookmarkListDialog::onDeleteButtonClicked()
{
    const QModelIndex index = m_treeView->currentIndex();
    if (!index.isValid()) {
        return;
    }
    // A bookmark row is removed by its file and page; a file row is sent with -1 in place of a
    // page.
    if (index.parent().isValid()) {
        BookmarkManager::instance()->removeBookmark(index.parent().data().toString(),
                                                    index.data(Qt::UserRole).toInt());
    } else {
        BookmarkManager::instance()->removeBookmark(index.data().toString(), -1);
    }
    // The store's queued signal reloads the whole tree afterwards.
    m_model->removeRow(index.row(), index.parent());
    // Removing the row moves or clears the current index, so the button states are computed again.
    updateBtnStates();
}

void BookmarkListDialog::openCurrentBookmark()
{
    requestJump(m_treeView->currentIndex());
}

void BookmarkListDialog::onItemDoubleClicked(const QModelIndex& index)
{
    requestJump(index);
}

void BookmarkListDialog::requestJump(const QModelIndex& index)
{
    // File rows and clicks outside any item do not jump.
    if (!index.isValid() || !index.parent().isValid()) {
        return;
    }
    // Unlike the Open button, this path emits even when the bookmark's file is not open.
    Q_EMIT jumpToPage(index.parent().data().toString(), index.data(Qt::UserRole).toInt());
}
