// The real program on a desktop of its own: a virtual X server with openbox
// managing its windows, jobs of the program run there in a home of their
// own, and what a user does there (a drag, a click, the wheel, a key, another
// window) done through the window manager and the X server.
#pragma once

#include "temp_dir.h"

#include <QImage>
#include <QMap>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// A window as the window manager shows it.
struct Seen {
    QString id;
    QRect window;    // the window's own rectangle on the screen
    QMargins border; // the frame around it
    bool maximized = false;
    bool fullScreen = false;

    QRect frame() const { return window.marginsAdded(border); }
    bool operator==(const Seen &other) const;
};

// "WxH+X+Y", for messages.
std::string shown(const QRect &r);

extern const char *const kMainTitle;
extern const char *const kMaximize;
extern const char *const kUnmaximize;
extern const char *const kFullScreen;
extern const char *const kLeaveFullScreen;

// A virtual X server of its own, on a display number it chooses, with
// openbox managing its windows.
class Desktop
{
public:
    explicit Desktop(const QSize &screen = QSize(1280, 1024)) : m_screen(screen) {}
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Empty when the desktop is ready, else why not. A loaded machine may
    // take long to start a server and a window manager: both are waited for
    // as long as a window test may take, and a window manager that ends on
    // the way is started again. When none took the display, the text gives
    // its last exit status and error output.
    QString start();

    QString display() const { return m_display; }
    QRect screen() const { return QRect(QPoint(0, 0), m_screen); }

    // The window of that title as the window manager shows it: its place on
    // the screen, its frame and its state. False while it is not framed yet:
    // the window manager has not told the frame, or not put the window in it.
    bool look(const QString &title, Seen &seen) const;
    // Waits until the window is framed, is as `until` wants it (when given)
    // and stays as it is.
    bool settled(const QString &title, Seen &seen, const std::function<bool(const Seen &)> &until) const;
    // The window that has the keyboard, as the window manager tells it.
    QString activeWindow() const;

    // What a user does with the window manager: a drag, a resize, the
    // maximize button, the full-screen key, the close button, a click on a
    // window.
    void move(const Seen &window, const QPoint &frame) const;
    void resize(const Seen &window, const QSize &size) const;
    void setState(const Seen &window, const char *change) const;
    void close(const Seen &window) const;
    void activate(const Seen &window) const;
    // ... and with the mouse and the keyboard, on the screen.
    void click(const QPoint &at) const;
    // `notches` of the wheel at `at`, towards the user (down) when positive.
    void wheel(const QPoint &at, int notches) const;
    void key(const QString &keys) const;
    // `keys` `times` in a row.
    void key(const QString &keys, int times) const;
    // Types `text` as keys, one after the other.
    void type(const QString &text) const;

private:
    QString startWindowManager();
    // Moves the pointer to `at` and waits until it is there.
    void pointAt(const QPoint &at) const;

    QSize m_screen;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};

#define START_DESKTOP(desktop)                                                                                         \
    do {                                                                                                               \
        const QString notReady = (desktop).start();                                                                    \
        ASSERT_TRUE(notReady.isEmpty()) << notReady.toStdString();                                                     \
    } while (false)

// A home of its own for a row of jobs, with a job to open.
class Home
{
public:
    Home();
    // The job the next run opens, with `more` in its task.
    void setJob(const QByteArray &more) const;
    const TempDir &dir() const { return m_dir; }

private:
    TempDir m_dir;
};

// How a job's message boxes come: answered with their default without
// showing, or shown to the user.
enum class Boxes { Answered, Shown };

// What a widget of the program shows (see the press plugin's "look"), in
// the screen's coordinates.
struct Look {
    bool found = false;
    QRect whole;
    QRect shown; // the part its scroll areas show
    bool checked = false;
    bool focus = false;
    bool holds = false; // the keyboard focus is on it or inside it
    QString value;      // what a field holds, a label's text
    int scroll = -1;    // the innermost scroll area's vertical value; -1: none
    int scrollMax = -1;
    QRect view;    // that area's viewport
    QImage pixels; // the screen's pixels of its shown part
};

// One job of the program in a home on a desktop: started, looked at and
// acted on while the test wishes, ended with OK.
class Job
{
public:
    // `environment` is added to the program's (a scale factor, say);
    // `program` is the binary run, when not the build's.
    Job(const Desktop &desktop, const Home &home, Boxes boxes = Boxes::Answered,
        const QMap<QString, QString> &environment = {}, const QString &program = QString());
    ~Job();
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    // The main window (or the window of that title) once it is shown and
    // framed, is as `until` wants it and stays so; an empty id when it did
    // not come to that in time.
    Seen window(const std::function<bool(const Seen &)> &until = nullptr, const QString &title = kMainTitle) const;

    // Presses a button of the shown windows (a test that opens a dialog).
    void press(const QString &button) const;
    // The same, once the program has taken the request (false when it did
    // not in time): the button is pressed, and the next request waits.
    bool pressNow(const QString &button) const;
    // Brings forward the pages and tabs that hold the widget of that name.
    bool bringForward(const QString &name) const;
    // Chooses the path in the file dialog the program shows, as a user types
    // it there and presses Enter.
    bool choose(const QString &path) const;
    // What the widget of that object name shows, once the program has
    // answered and the look is as `until` wants it (when given); not found
    // when the program did not answer in time. A look that did not come to
    // what `until` wants in a few seconds is the last one. "name:text"
    // names the button of that name with that text (a tool box's page
    // button).
    Look look(const QString &name, const std::function<bool(const Look &)> &until = nullptr) const;
    // The object names of the fields shown inside the widget of that name
    // (combo boxes, spin boxes, date fields, sliders); none when the program
    // did not answer in time.
    QStringList fields(const QString &within) const;
    // The widgets of the window that has the keyboard at which Tab stops,
    // named as look names them, in the order in which the screen shows
    // them: row by row, and in a row from left to right (see the press
    // plugin's "stops"); none when the program did not answer in time.
    QStringList stops() const;
    // The widgets that took the keyboard focus since this was last asked,
    // once the keys sent before are taken, in turn.
    QStringList focuses() const;
    // The widget that has the keyboard focus, named so; empty for none.
    QString focus() const;

    // Presses OK, once a button asked for before has been pressed; the exit
    // status, or -1 when the program did not end.
    int ok();
    // Waits until the program ends by what the user did; its exit status,
    // or -1 when it did not end.
    int ended();

    qint64 processId() const { return m_program.processId(); }

private:
    // Hands the program a request (see the press plugin) and waits until it
    // has taken it; false when it did not in time.
    bool ask(const QByteArray &request) const;
    Look lookOnce(const QString &name) const;
    // The lines of the program's answer to `request`.
    QStringList answer(const QByteArray &request) const;

    const Desktop &m_desktop;
    const TempDir &m_home;
    // Waited on while a look is asked for: the wait reads its output.
    mutable QProcess m_program;
};
