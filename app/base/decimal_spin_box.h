// A field for a decimal number, which never has digit groups: the locale's
// decimal sign and a point, typed or pasted, both stand for the decimal
// point. Under a locale that writes "1,25", "1.25" is taken as 1,25 and
// shown so, never as 125; the field shows its value as the locale writes it.
#pragma once

#include <QDoubleSpinBox>

class DecimalSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;
    double valueFromText(const QString &text) const override;

private:
    // `text` with each point as the locale's decimal sign.
    QString withDecimalSign(QString text) const;
};
