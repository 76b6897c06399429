#include "app/base/decimal_spin_box.h"

QString DecimalSpinBox::withDecimalSign(QString text) const
{
    return text.replace(QLatin1Char('.'), locale().decimalPoint());
}

// The sign is replaced where it stands: the cursor stays where it was.
QValidator::State DecimalSpinBox::validate(QString &text, int &pos) const
{
    text = withDecimalSign(text);
    return QDoubleSpinBox::validate(text, pos);
}

void DecimalSpinBox::fixup(QString &text) const
{
    text = withDecimalSign(text);
    QDoubleSpinBox::fixup(text);
}

double DecimalSpinBox::valueFromText(const QString &text) const
{
    return QDoubleSpinBox::valueFromText(withDecimalSign(text));
}
