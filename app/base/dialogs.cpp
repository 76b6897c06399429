#include "app/base/dialogs.h"

#include "app/base/message_box_fit.h"
#include "app/base/qt_dialog_settings.h"
#include "app/base/window_fit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QPushButton>
#include <QScreen>
#include <QVariant>

#include <cstdio>

namespace {

struct AutoState {
    int automatic = -1; // -1: not decided yet, read from the environment
    QList<Dialogs::Request> requests;
    QList<QVariant> answers;
};

AutoState &state()
{
    static AutoState s;
    return s;
}

const char *kindName(Dialogs::Kind kind)
{
    switch (kind) {
    case Dialogs::Critical: return "critical";
    case Dialogs::Warning: return "warning";
    case Dialogs::Information: return "information";
    case Dialogs::Question: return "question";
    case Dialogs::OpenFile: return "open-file";
    case Dialogs::SaveFile: return "save-file";
    case Dialogs::Directory: return "directory";
    case Dialogs::TextInput: return "text-input";
    }
    return "dialog";
}

void record(Dialogs::Kind kind, const QString &title, const QString &text)
{
    state().requests.append({kind, title, text});
    std::fprintf(stderr, "[dialog %s] %s: %s\n", kindName(kind), title.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
}

bool takeAnswer(QVariant *answer)
{
    if (state().answers.isEmpty())
        return false;
    *answer = state().answers.takeFirst();
    return true;
}

// Qt's own file dialog opens at its size hint, a list of one or two
// rows with its file-type filter cut short: it opens at a size that shows a
// useful list and the whole filter, fitted on its screen as every window is.
// `mode` says what is chosen: an existing file or several (opening), any
// file (saving) or a folder. Empty when cancelled.
QStringList runFileDialog(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                          QFileDialog::FileMode mode)
{
    const QSize kRoomy(860, 540);
    guardQtDialogSettings();
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(mode == QFileDialog::AnyFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    for (QComboBox *types : dialog.findChildren<QComboBox *>(QStringLiteral("fileTypeCombo")))
        types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QSize size = dialog.sizeHint().expandedTo(kRoomy);
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog.resize(size);
    keepOnScreenWhenShown(&dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

// A recorded file or folder request: the next queued text, else empty.
QString automaticPath(Dialogs::Kind kind, const QString &caption, const QString &dir)
{
    record(kind, caption, dir);
    QVariant answer;
    return takeAnswer(&answer) ? answer.toString() : QString();
}

// The standard buttons a box offers, in Qt's order of standard buttons; a
// box asked for none offers OK, as Qt's boxes do.
QList<QMessageBox::StandardButton> offered(QMessageBox::StandardButtons buttons)
{
    QList<QMessageBox::StandardButton> list;
    for (unsigned b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
        if (buttons & b)
            list.append(QMessageBox::StandardButton(b));
    }
    if (list.isEmpty())
        list.append(QMessageBox::Ok);
    return list;
}

// The buttons Enter and Escape choose in a box of standard buttons, in one
// shown or answered automatically: -1 for none.
struct BoxKeys {
    int enter = -1;
    int escape = -1;
};

// Qt's rules for a message box's keys, from the roles Qt gives its buttons
// (a button box holding them tells them). Enter chooses the button asked
// for when the box offers it; else, as Qt's own boxes choose, the first that
// accepts; else the first. Escape and the title bar's close button choose
// Cancel; else the only button; else the one button that rejects; else the
// one button that says no; else none: the box stays until a button is
// chosen.
BoxKeys keysOf(const QList<QMessageBox::StandardButton> &buttons, QMessageBox::StandardButton asked)
{
    QDialogButtonBox box;
    QList<QDialogButtonBox::ButtonRole> roles;
    for (QMessageBox::StandardButton b : buttons)
        roles.append(box.buttonRole(box.addButton(QDialogButtonBox::StandardButton(int(b)))));
    BoxKeys keys;
    keys.enter = buttons.indexOf(asked);
    if (keys.enter < 0)
        keys.enter = roles.indexOf(QDialogButtonBox::AcceptRole);
    if (keys.enter < 0 && !buttons.isEmpty())
        keys.enter = 0;
    keys.escape = buttons.indexOf(QMessageBox::Cancel);
    if (keys.escape < 0 && buttons.size() == 1)
        keys.escape = 0;
    for (QDialogButtonBox::ButtonRole back : {QDialogButtonBox::RejectRole, QDialogButtonBox::NoRole}) {
        if (keys.escape < 0 && roles.count(back) == 1)
            keys.escape = roles.indexOf(back);
    }
    return keys;
}

QMessageBox::Icon iconOf(Dialogs::Kind kind)
{
    switch (kind) {
    case Dialogs::Critical: return QMessageBox::Critical;
    case Dialogs::Warning: return QMessageBox::Warning;
    case Dialogs::Information: return QMessageBox::Information;
    default: return QMessageBox::Question;
    }
}

QMessageBox::StandardButton box(Dialogs::Kind kind, QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    const QList<QMessageBox::StandardButton> shown = offered(buttons);
    const BoxKeys keys = keysOf(shown, def);
    if (Dialogs::automatic()) {
        record(kind, title, text);
        QVariant answer;
        if (takeAnswer(&answer))
            return QMessageBox::StandardButton(answer.toInt());
        return shown.value(keys.enter);
    }
    BoxContent content;
    content.icon = iconOf(kind);
    content.title = title;
    content.text = text;
    for (QMessageBox::StandardButton b : shown)
        content.buttons.append({b, QString()});
    content.defaultIndex = keys.enter;
    content.escapeIndex = keys.escape;
    // A box that went without an answer goes back, as Qt's own boxes do.
    return shown.value(execFittedBox(parent, content), QMessageBox::Cancel);
}

} // namespace

QMessageBox::StandardButton Dialogs::critical(QWidget *parent, const QString &title, const QString &text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return box(Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Dialogs::warning(QWidget *parent, const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return box(Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Dialogs::information(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return box(Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Dialogs::question(QWidget *parent, const QString &title, const QString &text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return box(Question, parent, title, text, buttons, defaultButton);
}

int Dialogs::ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                 const QStringList &buttonTexts, int defaultIndex)
{
    if (automatic()) {
        record(Question, title, text);
        QVariant answer;
        if (takeAnswer(&answer))
            return answer.toInt();
        return defaultIndex;
    }
    if (buttonTexts.isEmpty())
        return -1;
    BoxContent content;
    content.icon = icon;
    content.title = title;
    content.text = text;
    for (const QString &t : buttonTexts)
        content.buttons.append({QMessageBox::NoButton, t});
    content.defaultIndex = defaultIndex;
    content.escapeIndex = buttonTexts.size() - 1;
    const int chosen = execFittedBox(parent, content);
    return chosen >= 0 ? chosen : content.escapeIndex;
}

bool Dialogs::askToContinue(QWidget *parent, const QString &title, const QString &text)
{
    const int kContinue = 0;
    const int kCancel = 1;
    return ask(parent, QMessageBox::Warning, title, text, {QStringLiteral("C&ontinue"), QStringLiteral("&Cancel")},
               kCancel)
           == kContinue;
}

QString Dialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (automatic())
        return automaticPath(OpenFile, caption, dir);
    return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile).value(0);
}

QStringList Dialogs::getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    if (automatic())
        return automaticPath(OpenFile, caption, dir).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFiles);
}

QString Dialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (automatic())
        return automaticPath(SaveFile, caption, dir);
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AnyFile).value(0);
}

QString Dialogs::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (automatic())
        return automaticPath(Directory, caption, dir);
    return runFileDialog(parent, caption, dir, QString(), QFileDialog::Directory).value(0);
}

bool Dialogs::getText(QWidget *parent, const QString &title, const QString &label, QString *text)
{
    if (automatic()) {
        record(TextInput, title, label);
        QVariant answer;
        if (!takeAnswer(&answer))
            return false;
        if (text)
            *text = answer.toString();
        return true;
    }
    bool ok = false;
    const QString value = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text ? *text : QString(), &ok);
    if (ok && text)
        *text = value;
    return ok;
}

bool Dialogs::automatic()
{
    AutoState &s = state();
    if (s.automatic < 0)
        s.automatic = qgetenv("LUMORA_DIALOGS") == "auto" ? 1 : 0;
    return s.automatic == 1;
}

void Dialogs::setAutomatic(bool on)
{
    state().automatic = on ? 1 : 0;
}
QList<Dialogs::Request> Dialogs::requests()
{
    return state().requests;
}
void Dialogs::clearRequests()
{
    state().requests.clear();
}
void Dialogs::queueButton(QMessageBox::StandardButton button)
{
    state().answers.append(int(button));
}
void Dialogs::queueIndex(int index)
{
    state().answers.append(index);
}
void Dialogs::queueText(const QString &text)
{
    state().answers.append(text);
}
void Dialogs::clearQueue()
{
    state().answers.clear();
}
