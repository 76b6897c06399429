#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every message box, file dialog and text-input dialog of the program goes
// through here. With the environment variable LUMORA_DIALOGS=auto (set by
// the test harness) nothing modal is shown: each request is recorded, printed
// to standard error, and answered from the queued answers or, when none is
// queued, with the default answer (the default button, an empty file name,
// a cancelled input).
class Dialogs
{
public:
    enum Kind { Critical, Warning, Information, Question, OpenFile, SaveFile, Directory, TextInput };

    struct Request {
        Kind kind;
        QString title;
        QString text;
    };

    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes
                                                                                       | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // A box with buttons of the caller's texts (such as "&Yes"/"&No"), the
    // last one the choice that goes back ("&No", "&Cancel"): Escape and the
    // title bar's close button choose it. Returns the index of the button
    // chosen; `defaultIndex` is the one Enter chooses (-1: none set).
    static int ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                   const QStringList &buttonTexts, int defaultIndex = 0);
    // A warning that asks before something is written or changed: "Continue"
    // (Alt+O) or "Cancel" (Alt+C), Cancel the default. True to go on.
    static bool askToContinue(QWidget *parent, const QString &title, const QString &text);

    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                   const QString &filter = QString());
    // Several files; in automatic mode one queued text holds them, one a line.
    static QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                        const QString &filter = QString());
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                   const QString &filter = QString());
    static QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = QString());
    // Returns false when cancelled.
    static bool getText(QWidget *parent, const QString &title, const QString &label, QString *text);

    // --- automatic mode, for tests ---
    static bool automatic();
    static void setAutomatic(bool on);
    static QList<Request> requests();
    static void clearRequests();
    // Answers used, in order, by the next requests of any kind.
    static void queueButton(QMessageBox::StandardButton button);
    static void queueIndex(int index);
    static void queueText(const QString &text); // file names, folders, input texts
    static void clearQueue();
};
