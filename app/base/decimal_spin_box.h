// A field for a decimal number, which never has digit groups: the locale's
// decimal sign, a point and a comma, typed or pasted, all stand for the
// decimal point, in every locale. Under a locale that writes "1,25", "1.25"
// is taken as 1,25, and under one that writes "1.25", "1,25" as 1.25: never
// as 125 or 12. The field shows its value as the locale writes it.
#pragma once

#include <QDoubleSpinBox>

class DecimalSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

    // The signs are made the locale's decimal sign here alone: Qt passes a
    // text through validate, which changes it in place, before it corrects
    // it (fixup) or reads its value (valueFromText), be it typed, pasted or
    // set on the field's line edit.
    QValidator::State validate(QString &text, int &pos) const override;

private:
    // `text` with each point and each comma as the locale's decimal sign.
    QString withDecimalSign(QString text) const;
};
