#pragma once

#include "reader/core/FormField.h"

#include <memory>

class QMutex;

namespace Poppler {
class FormField;
}

namespace tesserin {
namespace Model {

// An editable field of a PDF form: a single-line, password or multi-line text, a combo or list
// box, a check box or a radio button. Every Poppler call takes the document's mutex; deleting the
// field does not. The widget it creates is deleted by whoever placed it, before the field.
// The boundary and the name, which no editor changes, are read once, when the page hands the field
// out, so that hit tests and tool tips never wait while a render holds the document.
class PdfFormField : public FormField
{
    Q_OBJECT

public:
    // Called with the document's mutex held: reads the boundary and the name.
    PdfFormField(QMutex* mutex, std::unique_ptr<Poppler::FormField> formField);
    ~PdfFormField() override;

    // Neither takes the document's mutex.
    QRectF boundary() const override;
    QString name() const override;
    // GUI thread only.
    QWidget* createWidget() override;

    // Whether the reader has an editor for the field; called with the document's mutex held.
    static bool isEditable(const Poppler::FormField& formField);

private:
    Q_DISABLE_COPY(PdfFormField)

    QMutex* m_mutex;
    std::unique_ptr<Poppler::FormField> m_formField;
    const QRectF m_boundary;
    const QString m_name;
};

} // namespace Model
} // namespace tesserin
