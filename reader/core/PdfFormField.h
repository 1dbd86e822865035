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
class PdfFormField : public FormField
{
    Q_OBJECT

public:
    PdfFormField(QMutex* mutex, std::unique_ptr<Poppler::FormField> formField);
    ~PdfFormField() override;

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
};

} // namespace Model
} // namespace tesserin
