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

QMessageBox::StandardButton defaultOf(QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    if (def != QMessageBox::NoButton)
        return def;
    // The first button in Qt's enumeration order, as a closed box would give.
    for (unsigned b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
        if (buttons & b)
            return QMessageBox::StandardButton(b);
    }
    return QMessageBox::NoButton;
}

QMessageBox::StandardButton box(Dialogs::Kind kind, QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    if (Dialogs::automatic()) {
        record(kind, title, text);
        QVariant answer;
        if (takeAnswer(&answer))
            return QMessageBox::StandardButton(answer.toInt());
        return defaultOf(buttons, def);
    }
    const QMessageBox::Icon icon = kind == Dialogs::Critical      ? QMessageBox::Critical
                                   : kind == Dialogs::Warning     ? QMessageBox::Warning
                                   : kind == Dialogs::Information ? QMessageBox::Information
                                                                  : QMessageBox::Question;
    // As Qt's own boxes of that kind, with the text fitted on the
    // screen: the default button is the one asked for, else the first that
    // accepts.
    QMessageBox mb(icon, title, QString(), QMessageBox::NoButton, parent);
    auto *buttonBox = mb.findChild<QDialogButtonBox *>();
    for (unsigned b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
        if (!(buttons & b))
            continue;
        QPushButton *button = mb.addButton(QMessageBox::StandardButton(b));
        if (mb.defaultButton())
            continue;
        if (def == QMessageBox::NoButton ? buttonBox && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole
                                         : b == unsigned(def))
            mb.setDefaultButton(button);
    }
    setFittedText(mb, text);
    if (mb.exec() == -1)
        return QMessageBox::Cancel;
    return mb.standardButton(mb.clickedButton());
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
    QMessageBox mb(icon, title, QString(), QMessageBox::NoButton, parent);
    QList<QPushButton *> buttons;
    // Each button keeps its place, whatever the style's order of roles.
    for (const QString &t : buttonTexts)
        buttons.append(mb.addButton(t, QMessageBox::ActionRole));
    if (buttons.isEmpty())
        return -1;
    mb.setEscapeButton(buttons.last());
    if (defaultIndex >= 0 && defaultIndex < buttons.size())
        mb.setDefaultButton(buttons.at(defaultIndex));
    setFittedText(mb, text);
    mb.exec();
    const int chosen = buttons.indexOf(static_cast<QPushButton *>(mb.clickedButton()));
    return chosen >= 0 ? chosen : buttons.size() - 1;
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
