#include "app/base/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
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
    switch (kind) {
    case Dialogs::Critical: return QMessageBox::critical(parent, title, text, buttons, def);
    case Dialogs::Warning: return QMessageBox::warning(parent, title, text, buttons, def);
    case Dialogs::Information: return QMessageBox::information(parent, title, text, buttons, def);
    default: return QMessageBox::question(parent, title, text, buttons, def);
    }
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
    QMessageBox mb(icon, title, text, QMessageBox::NoButton, parent);
    QList<QPushButton *> buttons;
    for (const QString &t : buttonTexts)
        buttons.append(mb.addButton(t, QMessageBox::ActionRole));
    if (defaultIndex >= 0 && defaultIndex < buttons.size())
        mb.setDefaultButton(buttons.at(defaultIndex));
    mb.exec();
    return buttons.indexOf(static_cast<QPushButton *>(mb.clickedButton()));
}

QString Dialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (automatic())
        return automaticPath(OpenFile, caption, dir);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList Dialogs::getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    if (automatic())
        return automaticPath(OpenFile, caption, dir).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString Dialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (automatic())
        return automaticPath(SaveFile, caption, dir);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString Dialogs::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (automatic())
        return automaticPath(Directory, caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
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
