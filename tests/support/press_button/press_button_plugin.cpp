// Presses a button of the real program the way a user would, for tests that
// run the LumoraEditor binary itself. Qt loads this plugin at start
// when the program's environment holds
//     QT_PLUGIN_PATH=<the folder above "generic">
//     QT_QPA_GENERIC_PLUGINS=lumorapress:<object name of the button>
// and the button is clicked once, as soon as a shown window holds it enabled.
// Several names, separated by "+" (Qt takes "," between plugins),
// are clicked in turn, each once it shows
// (a button of a dialog that the one before opens, say).
// With LUMORA_PRESS_WHEN=<path> in the environment as well, the click waits
// until a file exists at that path (a test that looks at the window first
// makes it when it is done). A file that holds the object name of another
// button asks for that one instead, once, as soon as a shown window holds it
// enabled; the file is then removed, and the next file is waited for (a test
// opens a dialog that way, looks at it and closes it, before the last click).
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kLookEveryMs = 20;

class ButtonPresser : public QObject
{
public:
    explicit ButtonPresser(const QString &buttons)
        : m_buttons(buttons.split(QLatin1Char('+'))),
          m_when(qEnvironmentVariable("LUMORA_PRESS_WHEN"))
    {
        connect(&m_timer, &QTimer::timeout, this, &ButtonPresser::pressWhenShown);
        m_timer.start(kLookEveryMs);
    }

private:
    void pressWhenShown()
    {
        QString asked;
        if (!m_when.isEmpty()) {
            QFile when(m_when);
            if (!when.open(QIODevice::ReadOnly))
                return;
            asked = QString::fromUtf8(when.readAll()).trimmed();
        }
        const QString name = asked.isEmpty() ? m_buttons.at(m_next) : asked;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            QAbstractButton *button = window->isVisible() ? window->findChild<QAbstractButton *>(name) : nullptr;
            if (button && button->isVisible() && button->isEnabled()) {
                if (!asked.isEmpty())
                    QFile::remove(m_when);
                else if (++m_next == m_buttons.size())
                    m_timer.stop();
                // Clicked from the event loop, not from here: a click that
                // opens a modal dialog runs its loop, in which this timer
                // must go on to find the next button or the next file.
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                return;
            }
        }
    }

    QStringList m_buttons;
    int m_next = 0;
    QString m_when;
    QTimer m_timer;
};

} // namespace

class PressButtonPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "press_button.json")

public:
    QObject *create(const QString &key, const QString &button) override
    {
        return key.compare(QLatin1String("lumorapress"), Qt::CaseInsensitive) == 0 && !button.isEmpty()
                   ? new ButtonPresser(button)
                   : nullptr;
    }
};

#include "press_button_plugin.moc"
