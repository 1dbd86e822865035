#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for the name of a new bookmark on one page of a document. It is an overlay inside its
// parent (a child widget that dims the parent's area, not a window of its own), deletes itself
// when closed, and adds the bookmark to the store when the user presses "Add" with a name.
class BookmarkDialog : public QDialog
{
public:
    // fileName is the document's bare file name; page counts from 1.
    BookmarkDialog(const QString& fileName, int page, QWidget* parent);
    ~BookmarkDialog() override;

    // The name field, preset with the part of the file name before its first "." and the page.
    QLineEdit* nameEdit() const { return m_nameEdit; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addBookmark();

    QString m_fileName;
    int m_page;
    QLineEdit* m_nameEdit = nullptr;
};
