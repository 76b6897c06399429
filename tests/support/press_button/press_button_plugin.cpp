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
// A file that holds "look <object name>" asks what that widget of a shown
// window shows, as the test cannot see into the program: the answer is
// written whole beside the file, as <path>.seen (see writeLook), with the
// pixels the screen shows of it as <path>.png, before the file is removed.
// A file that holds "show <object name>" brings forward the tool box pages
// and tabs that hold that widget of a shown window, as a user opens them,
// before the file is removed (a test that presses a button on a page that
// is not the one shown).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGenericPlugin>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QToolBox>
#include <QWidget>

namespace {

constexpr int kLookEveryMs = 20;
const QLatin1String kLook("look ");
const QLatin1String kShow("show ");

QString rectText(const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Writes what `widget` shows, one "<what> <numbers>" a line, in global
// coordinates:
//     whole x y w h   the widget
//     shown x y w h   its part not hidden by the areas that hold it
//     checked 0|1, focus 0|1
//     scroll v max    the vertical bar of the innermost scroll area holding
//                     it (-1 -1 for none)
//     view x y w h    that area's viewport
// and as `picture` the pixels the screen shows of its shown part (of its
// viewport's, for a widget that scrolls: where its content is drawn).
void writeLook(QWidget *widget, const QString &seen, const QString &picture)
{
    const auto global = [](QWidget *w, const QRect &r) { return QRect(w->mapToGlobal(r.topLeft()), r.size()); };
    const auto *button = qobject_cast<QAbstractButton *>(widget);
    QScrollArea *area = nullptr;
    for (QWidget *up = widget->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea *>(up);
    QStringList lines;
    lines << QStringLiteral("whole ") + rectText(global(widget, widget->rect()));
    lines << QStringLiteral("shown ") + rectText(global(widget, widget->visibleRegion().boundingRect()));
    lines << QStringLiteral("checked %1").arg(button && button->isChecked() ? 1 : 0);
    lines << QStringLiteral("focus %1").arg(widget->hasFocus() ? 1 : 0);
    lines << (area ? QStringLiteral("scroll %1 %2")
                         .arg(area->verticalScrollBar()->value())
                         .arg(area->verticalScrollBar()->maximum())
                   : QStringLiteral("scroll -1 -1"));
    lines << QStringLiteral("view ")
                 + (area ? rectText(global(area->viewport(), area->viewport()->rect())) : QString());
    auto *scrolls = qobject_cast<QAbstractScrollArea *>(widget);
    QWidget *drawn = scrolls ? scrolls->viewport() : widget;
    const QRect part = global(drawn, drawn->visibleRegion().boundingRect());
    if (QScreen *screen = drawn->screen())
        screen->grabWindow(0, part.x(), part.y(), part.width(), part.height()).save(picture, "PNG");
    QFile file(seen + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly))
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + "\n");
    file.close();
    QDir().rename(file.fileName(), seen);
}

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
        if (asked.startsWith(kLook)) {
            look(asked.mid(kLook.size()));
            return;
        }
        if (asked.startsWith(kShow)) {
            show(asked.mid(kShow.size()));
            return;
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

    void look(const QString &name)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            QWidget *widget = window->isVisible() ? window->findChild<QWidget *>(name) : nullptr;
            if (widget && widget->isVisible()) {
                writeLook(widget, m_when + QStringLiteral(".seen"), m_when + QStringLiteral(".png"));
                QFile::remove(m_when);
                return;
            }
        }
    }

    void show(const QString &name)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            QWidget *widget = window->isVisible() ? window->findChild<QWidget *>(name) : nullptr;
            if (!widget)
                continue;
            // Each page on the way up is made the current one of the tool
            // box or the tab widget that holds it.
            for (QWidget *page = widget; page != window; page = page->parentWidget()) {
                for (QWidget *up = page->parentWidget(); up; up = up->parentWidget()) {
                    if (auto *box = qobject_cast<QToolBox *>(up)) {
                        if (box->indexOf(page) >= 0)
                            box->setCurrentWidget(page);
                        break;
                    }
                    if (auto *tabs = qobject_cast<QTabWidget *>(up)) {
                        if (tabs->indexOf(page) >= 0)
                            tabs->setCurrentWidget(page);
                        break;
                    }
                }
            }
            QFile::remove(m_when);
            return;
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
