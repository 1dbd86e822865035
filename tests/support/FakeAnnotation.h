#pragma once

#include "reader/core/Annotation.h"

#include <QSize>

namespace testsupport {

// An annotation at a fixed boundary whose editor is a plain text edit of a fixed preferred size.
// Like the PDF one, it schedules its editor's deletion when it is destroyed.
class FakeAnnotation : public tesserin::Model::Annotation
{
    Q_OBJECT

public:
    FakeAnnotation(const QRectF& boundary, const QString& contents, const QSize& editorSize = QSize(120, 80));

    QRectF boundary() const override { return m_boundary; }
    QString contents() const override { return m_contents; }
    QWidget* createWidget() override;

private:
    QRectF m_boundary;
    QString m_contents;
    QSize m_editorSize;
};

} // namespace testsupport
