#include "app/base/wheel_on_fields.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

// A scroll bar scrolls: it keeps the wheel.
bool isWheelField(const QObject *object)
{
    return qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object)
           || (qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object))
           || qobject_cast<const QTabBar *>(object);
}

namespace {

// Qt gives a field with wheel focus the focus before it hands it the wheel:
// a field takes focus from a click or the keyboard only.
void refuseWheelFocus(QWidget *field)
{
    if (field->focusPolicy() == Qt::WheelFocus)
        field->setFocusPolicy(Qt::StrongFocus);
}

class WheelForFocusedFields : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && isWheelField(watched)) {
            refuseWheelFocus(static_cast<QWidget *>(watched));
        } else if (event->type() == QEvent::Wheel && isWheelField(watched)
                   && !static_cast<QWidget *>(watched)->hasFocus()) {
            // Left to the widgets that hold the field, as a widget that does
            // not take the wheel leaves it.
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

void keepTheWheelForFocusedFields()
{
    static QPointer<QCoreApplication> installedIn;
    if (!qApp || installedIn == qApp)
        return;
    installedIn = qApp;
    qApp->installEventFilter(new WheelForFocusedFields(qApp));
    // Fields shown before now took no Show event through the filter.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (isWheelField(widget))
            refuseWheelFocus(widget);
    }
}
