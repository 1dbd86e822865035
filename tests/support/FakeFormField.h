#pragma once

#include "reader/core/FormField.h"

namespace testsupport {

// A form field at a fixed boundary whose editor is a line edit that hides itself on Escape.
class FakeFormField : public tesserin::Model::FormField
{
    Q_OBJECT

public:
    FakeFormField(const QRectF& boundary, const QString& name);

    QRectF boundary() const override { return m_boundary; }
    QString name() const override { return m_name; }
    QWidget* createWidget() override;

private:
    QRectF m_boundary;
    QString m_name;
};

} // namespace testsupport
