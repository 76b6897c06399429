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
// The widget is the first shown one of that name; "<object name>:<text>"
// names the one among them whose text is <text> (a page button of a tool
// box, say), and "<parent's name>/<object name>" the one among them whose
// parent has that name (as many names up as needed). A file that holds
// "fields <object name>" asks for the names of the fields shown inside that
// widget, those whose value the wheel would change (combo boxes, spin
// boxes, date fields, sliders, tab bars: the program's own rule), one a
// line, in <path>.seen; a field whose object name names another widget
// first is named with its parents' names as above. A file that holds
// "tick <object name> <text>" ticks the first row of that tree with <text>
// in one of its columns, as a click on its box does.
// A file that holds "show <object name>" brings forward the tool box pages
// and tabs that hold that widget of a shown window, as a user opens them,
// before the file is removed (a test that presses a button on a page that
// is not the one shown). A file that holds "choose <path>" chooses that path
// in the file dialog shown, as a user who types it into the dialog's name
// field and presses Enter, once the dialog shows.
// A file that holds "stops" asks for the widgets of the active window at
// which Tab stops, one name a line in <path>.seen, in the order in which
// the screen shows them (see shownBefore; a group of radio buttons none of
// which had the focus yet is named where its first button is); a file that holds "focuses" asks
// for the names of the widgets that took the keyboard focus since the last
// such request, in turn, one a line, and "focus" for the name of the one
// that has it (see tokenOf for all three).
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBox>
#include <QWidget>

#include "app/base/wheel_on_fields.h"

namespace {

constexpr int kLookEveryMs = 20;
const QLatin1String kLook("look ");
const QLatin1String kFields("fields ");
const QLatin1String kTick("tick ");
const QLatin1String kShow("show ");
const QLatin1String kStops("stops");
const QLatin1String kFocuses("focuses");
const QLatin1String kFocus("focus");
const QLatin1String kChoose("choose ");

// What a field holds, as its user reads it; which page a tool box shows.
QString valueOf(const QWidget *widget)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return spin->text();
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(widget))
        return QString::number(slider->value());
    if (const auto *tabs = qobject_cast<const QTabBar *>(widget))
        return tabs->tabText(tabs->currentIndex());
    if (const auto *box = qobject_cast<const QToolBox *>(widget))
        return box->itemText(box->currentIndex());
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return QString();
}

// Whether the names of the parents of `widget`, nearest last, end in
// `names`.
bool parentsNamed(const QWidget *widget, const QStringList &names)
{
    for (int i = names.size() - 1; i >= 0; --i) {
        widget = widget->parentWidget();
        if (!widget || widget->objectName() != names.at(i))
            return false;
    }
    return true;
}

// The first shown widget of a shown window that the name names (see above).
QWidget *shownWidget(const QString &name)
{
    QStringList path = name.section(QLatin1Char(':'), 0, 0).split(QLatin1Char('/'));
    const QString objectName = path.takeLast();
    const bool byText = name.contains(QLatin1Char(':'));
    const QString text = name.section(QLatin1Char(':'), 1);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QWidget *widget : window->findChildren<QWidget *>(objectName)) {
            const auto *button = qobject_cast<const QAbstractButton *>(widget);
            if (widget->isVisible() && (!byText || (button && button->text() == text)) && parentsNamed(widget, path))
                return widget;
        }
    }
    return nullptr;
}

// The name that names `widget` (see above): its object name, with as many
// of its parents' names before it as it takes.
QString nameOf(QWidget *widget)
{
    QString name = widget->objectName();
    for (QWidget *up = widget->parentWidget(); up && shownWidget(name) != widget; up = up->parentWidget())
        name = up->objectName() + QLatin1Char('/') + name;
    return name;
}

// The buttons of the exclusive group that `button` is in (itself alone
// when it is in none), as they were made.
QList<QAbstractButton *> groupOf(QAbstractButton *button)
{
    if (button->group() && button->group()->exclusive())
        return button->group()->buttons();
    QList<QAbstractButton *> group = {button};
    if (button->autoExclusive() && button->isCheckable() && button->parentWidget()) {
        group.clear();
        for (QAbstractButton *other :
             button->parentWidget()->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other->autoExclusive() && other->isCheckable())
                group << other;
        }
    }
    return group;
}

// The name that names `widget` among the shown ones: as nameOf does, or for
// a button that shares its names with others (a tool box's page buttons),
// "<object name>:<text>". The buttons of an exclusive group are one Tab
// stop, that of the one that last had the focus: they are named together,
// "<object name>|<object name>...".
QString tokenOf(QWidget *widget)
{
    auto *button = qobject_cast<QAbstractButton *>(widget);
    const QList<QAbstractButton *> group = button ? groupOf(button) : QList<QAbstractButton *>();
    if (group.size() > 1) {
        QStringList names;
        for (QAbstractButton *member : group)
            names << member->objectName();
        return names.join(QLatin1Char('|'));
    }
    const QString name = nameOf(widget);
    if (shownWidget(name) == widget || !button)
        return name;
    return widget->objectName() + QLatin1Char(':') + button->text();
}

// Whether Tab stops at `widget`, by Qt's own rule for a window's controls.
bool takesTab(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() && widget->isVisible()
           && widget->isEnabled();
}

// Whether the screen shows `a` before `b`, as a reader reads it: the two
// children of their nearest common parent that hold them are compared, row
// by row, and in a row from left to right. Two widgets share a row when
// either one's middle lies within the other's height.
bool shownBefore(const QWidget *a, const QWidget *b)
{
    QList<const QWidget *> upA;
    QList<const QWidget *> upB;
    for (const QWidget *w = a; w; w = w->parentWidget())
        upA.prepend(w);
    for (const QWidget *w = b; w; w = w->parentWidget())
        upB.prepend(w);
    int i = 0;
    while (i < upA.size() && i < upB.size() && upA.at(i) == upB.at(i))
        ++i;
    if (i == upA.size() || i == upB.size())
        return i == upA.size();
    const QRect ra = upA.at(i)->geometry();
    const QRect rb = upB.at(i)->geometry();
    const auto within = [](int y, const QRect &r) { return y >= r.top() && y <= r.bottom(); };
    if ((within(ra.center().y(), rb) || within(rb.center().y(), ra)) && ra.left() != rb.left())
        return ra.left() < rb.left();
    return ra.top() < rb.top();
}

// Writes `lines` whole at `seen`.
void writeSeen(const QStringList &lines, const QString &seen)
{
    QFile file(seen + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly))
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + "\n");
    file.close();
    QDir().rename(file.fileName(), seen);
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Writes what `widget` shows, one "<what> <numbers>" a line, in global
// coordinates:
//     whole x y w h   the widget
//     shown x y w h   its part not hidden by the areas that hold it
//     checked 0|1, focus 0|1
//     holds 0|1       the keyboard focus is on it or on a widget inside it
//     value <text>    what a field holds (a line edit's text too), the title
//                     of the page a tool box shows, a label's text (empty
//                     for other widgets); its line ends as "\n", its
//                     backslashes doubled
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
    QWidget *focus = QApplication::focusWidget();
    lines << QStringLiteral("holds %1").arg(focus && (focus == widget || widget->isAncestorOf(focus)) ? 1 : 0);
    lines << QStringLiteral("value ")
                 + valueOf(widget)
                       .replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                       .replace(QLatin1Char('\n'), QLatin1String("\\n"));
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
    writeSeen(lines, seen);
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
        if (!m_logging) {
            m_logging = true;
            connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
                if (now)
                    m_focuses << tokenOf(now);
            });
        }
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
        if (asked.startsWith(kFields)) {
            fields(asked.mid(kFields.size()));
            return;
        }
        if (asked.startsWith(kTick)) {
            tick(asked.mid(kTick.size()));
            return;
        }
        if (asked.startsWith(kShow)) {
            show(asked.mid(kShow.size()));
            return;
        }
        if (asked == kStops) {
            stops();
            return;
        }
        if (asked == kFocuses || asked == kFocus) {
            // The keys sent before the request are taken first.
            QGuiApplication::sync();
            QWidget *focus = QApplication::focusWidget();
            writeSeen(asked == kFocus ? QStringList(focus ? tokenOf(focus) : QString()) : m_focuses,
                      m_when + QStringLiteral(".seen"));
            if (asked == kFocuses)
                m_focuses.clear();
            QFile::remove(m_when);
            return;
        }
        if (asked.startsWith(kChoose)) {
            choose(asked.mid(kChoose.size()));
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
        if (QWidget *widget = shownWidget(name)) {
            writeLook(widget, m_when + QStringLiteral(".seen"), m_when + QStringLiteral(".png"));
            QFile::remove(m_when);
        }
    }

    void fields(const QString &name)
    {
        QWidget *within = shownWidget(name);
        if (!within)
            return;
        QStringList names;
        for (QWidget *widget : within->findChildren<QWidget *>()) {
            if (!isWheelField(widget) || !widget->isVisible() || widget->objectName().isEmpty())
                continue;
            const QString name = nameOf(widget);
            if (!names.contains(name))
                names << name;
        }
        writeSeen(names, m_when + QStringLiteral(".seen"));
        QFile::remove(m_when);
    }

    void tick(const QString &request)
    {
        const QString name = request.section(QLatin1Char(' '), 0, 0);
        const QString text = request.section(QLatin1Char(' '), 1);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *tree = window->isVisible() ? window->findChild<QTreeWidget *>(name) : nullptr;
            for (int column = 0; tree && column < tree->columnCount(); ++column) {
                const QList<QTreeWidgetItem *> rows =
                    tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, column);
                if (!rows.isEmpty()) {
                    rows.first()->setCheckState(0, Qt::Checked);
                    QFile::remove(m_when);
                    return;
                }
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

    // Sorted by insertion, which asks no more of shownBefore than a
    // comparison of two at a time.
    void stops()
    {
        QWidget *window = QApplication::activeWindow();
        if (!window)
            return;
        QList<QWidget *> sorted;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (widget->window() != window || !takesTab(widget))
                continue;
            int at = sorted.size();
            while (at > 0 && shownBefore(widget, sorted.at(at - 1)))
                --at;
            sorted.insert(at, widget);
        }
        QStringList names;
        for (QWidget *widget : sorted) {
            if (!names.contains(tokenOf(widget)))
                names << tokenOf(widget);
        }
        writeSeen(names, m_when + QStringLiteral(".seen"));
        QFile::remove(m_when);
    }

    void choose(const QString &path)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(window);
            auto *name = dialog && dialog->isVisible() ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                                                       : nullptr;
            if (!name)
                continue;
            name->setText(path);
            // Accepted from the event loop, as Enter is: the dialog's loop
            // ends, and what the program does then may run a loop of its own.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            QFile::remove(m_when);
            return;
        }
    }

    QStringList m_buttons;
    int m_next = 0;
    // Since the last request for them.
    QStringList m_focuses;
    bool m_logging = false;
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
