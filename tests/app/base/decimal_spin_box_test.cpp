// A decimal field never has digit groups: under any locale a point, a comma
// and the locale's decimal sign are its decimal point, typed or pasted, also
// where the range is wide enough for a group to fit.
#include "app/base/decimal_spin_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QTest>

TEST(DecimalSpinBox, APointOrACommaIsTheDecimalPointInEveryLocale)
{
    const struct {
        const char *locale;
        QString typed;
        double value;
    } cases[] = {
        {"de_DE", "1.25", 1.25},     {"de_DE", "1,25", 1.25}, {"de_DE", "1234.5", 1234.5},
        {"en_US", "1234.5", 1234.5}, {"fa_IR", "2.5", 2.5},   {"fa_IR", QStringLiteral("2\u066B5"), 2.5},
        {"ar_EG", "-0.125", -0.125}, {"en_US", "1,25", 1.25}, {"en_US", "1234,5", 1234.5},
        {"C", "-2,5", -2.5},         {"ar_EG", "0,5", 0.5},
    };
    for (const auto &c : cases) {
        for (const bool pasted : {false, true}) {
            SCOPED_TRACE(std::string(c.locale) + " " + c.typed.toStdString() + (pasted ? " pasted" : " typed"));
            DecimalSpinBox field;
            field.setLocale(QLocale(QLatin1String(c.locale)));
            field.setRange(-1000000, 1000000);
            field.setDecimals(3);
            field.clear();
            if (pasted) {
                // The whole text at once, read as the focus leaves the field.
                QApplication::clipboard()->setText(c.typed);
                QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
                field.interpretText();
            } else {
                // Each character as a key of its own, as a keyboard types it.
                for (const QChar ch : c.typed)
                    QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                QTest::keyClick(&field, Qt::Key_Return);
            }
            EXPECT_EQ(field.value(), c.value);
            // As the field shows it: without digit groups.
            const QLocale locale = field.locale();
            EXPECT_EQ(field.text().toStdString(),
                      locale.toString(c.value, 'f', 3).remove(locale.groupSeparator()).toStdString());
        }
    }
}
