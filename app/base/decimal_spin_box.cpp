#include "app/base/decimal_spin_box.h"

QString DecimalSpinBox::withDecimalSign(QString text) const
{
    const QChar sign = locale().decimalPoint();
    for (QChar &c : text) {
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            c = sign;
    }
    return text;
}

// Each sign is replaced where it stands: the cursor stays where it was.
QValidator::State DecimalSpinBox::validate(QString &text, int &pos) const
{
    text = withDecimalSign(text);
    return QDoubleSpinBox::validate(text, pos);
}
