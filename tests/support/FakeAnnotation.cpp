/*
 * Supplies a test annotation whose editor is a plain text edit that shows the contents, reports
 * every edit through wasModified and prefers the size given at construction.
 */
#include "tests/support/FakeAnnotation.h"

#include <QPlainTextEdit>

namespace testsupport {

namespace {

class FixedSizeTextEdit : public QPlainTextEdit
{
public:
    explicit FixedSizeTextEdit(const QSize& size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

} // namespace

FakeAnnotation::FakeAnnotation(const QRectF& boundary, const QString& contents, const QSize& editorSize)
    : m_boundary(boundary), m_contents(contents), m_editorSize(editorSize)
{
}

QWidget* FakeAnnotation::createWidget()
{
    auto* editor = new FixedSizeTextEdit(m_editorSize);
    editor->setPlainText(m_contents);
    connect(editor, &QPlainTextEdit::textChanged, this, &Annotation::wasModified);
    // Ties the editor's life to the annotation: once the annotation is destroyed, the editor is
    // deleted at the next pass of the event loop.
    connect(this, &QObject::destroyed, editor, &QObject::deleteLater);
    return editor;
}

} // namespace testsupport
