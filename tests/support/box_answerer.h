#pragma once
// A user who answers message boxes from the keyboard or the title bar, for
// tests that run the program's real boxes: each box that opens is noted (its
// text, its buttons, the default one) and answered with Escape or with its
// close button. A box that stays open is noted as such and then rejected, so
// that the test goes on. Other modal dialogs (a name to type, a file to
// choose) are handed to `other`, once each.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class BoxAnswerer
{
public:
    enum class Way { Escape, CloseButton };

    struct Box {
        QString text;
        QString list; // the part of a long text that scrolls, as plain text
        QStringList buttons;
        QString defaultButton; // empty when none is set
        bool defaultHasFocus = false;
        bool stayedOpen = false;
    };

    explicit BoxAnswerer(Way way, std::function<void(QDialog *)> other = nullptr);
    BoxAnswerer(const BoxAnswerer &) = delete;
    BoxAnswerer &operator=(const BoxAnswerer &) = delete;

    const QList<Box> &boxes() const { return m_boxes; }

private:
    void look();
    void answer(QDialog *box, const Box &seen);

    Way m_way;
    std::function<void(QDialog *)> m_other;
    QList<Box> m_boxes;
    QPointer<QDialog> m_answered;
    QTimer m_timer;
};

// Reads what one of the program's message boxes shows: a QMessageBox, or the
// box a text too long for its screen is shown in. False when `dialog` is no
// message box.
bool readMessageBox(QDialog *dialog, BoxAnswerer::Box &seen);

// Checks that the question showed one box, whose text begins with
// `question`, and that the box went away on the answer, that Enter's default
// is its last button (the choice that goes back) and that no two of its
// buttons share a mnemonic.
void expectOneBoxThatWentBack(const BoxAnswerer &user, const QString &question);

const char *wayName(BoxAnswerer::Way way);
