/*
 * Answers the program's modal boxes by polling. Every 10 ms the active modal dialog is read. A
 * message box is recorded and then sent Escape or closed; any other dialog goes once to the
 * `other` callback. Because m_answered remembers the last dialog handled, a box still showing at
 * the next poll is marked as having stayed open and then rejected.
 */
#include "box_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {
// Polls fire only while an event loop turns, such as the one a modal dialog's exec runs.
constexpr int kLookEveryMs = 10;
}

BoxAnswerer::BoxAnswerer(Way way, std::function<void(QDialog *)> other) : m_way(way), m_other(std::move(other))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start(kLookEveryMs);
}

void BoxAnswerer::look()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    Box seen;
    const bool box = readMessageBox(dialog, seen);
    // m_answered is a QPointer, so a deleted dialog resets it, and a new dialog at the same
    // address counts as new.
    if (dialog == m_answered) {
        // Answered a look ago and still open: the answer did nothing.
        if (box && !m_boxes.isEmpty())
            m_boxes.last().stayedOpen = true;
        // Closed whatever the box takes for Escape (a box without an escape
        // button ignores reject()).
        dialog->done(QDialog::Rejected);
        return;
    }
    // Set before answering so the next poll recognizes this dialog and `other` runs only once for
    // it.
    m_answered = dialog;
    if (box)
        answer(dialog, seen);
    else if (m_other)
        m_other(dialog);
}

void BoxAnswerer::answer(QDialog *box, const Box &seen)
{
    // Recorded before the answer so that a later poll marks this very entry, the last one, as
    // having stayed open.
    m_boxes << seen;
    if (m_way == Way::Escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
    } else {
        box->close();
    }
}

bool readMessageBox(QDialog *dialog, BoxAnswerer::Box &seen)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    auto *list = dialog->findChild<QTextEdit *>(QStringLiteral("messageList"));
    auto *box = qobject_cast<QMessageBox *>(dialog);
    // A message box needs a button box, and must either be a QMessageBox or hold a text edit named
    // messageList.
    if (!buttons || (!box && !list))
        return false;
    if (box) {
        seen.text = box->text();
    } else if (auto *text = dialog->findChild<QLabel *>(QStringLiteral("messageText"))) {
        seen.text = text->text();
    }
    seen.list = list ? list->toPlainText() : QString();
    // Cleared first so a reused Box keeps nothing from an earlier read. With several default
    // buttons, the last one is kept.
    seen.buttons.clear();
    seen.defaultButton.clear();
    seen.defaultHasFocus = false;
    for (QAbstractButton *button : buttons->buttons()) {
        seen.buttons << button->text();
        auto *push = qobject_cast<QPushButton *>(button);
        if (push && push->isDefault()) {
            seen.defaultButton = push->text();
            seen.defaultHasFocus = dialog->focusWidget() == push;
        }
    }
    return true;
}

namespace {

// The letter Alt chooses in a button's text ("C&ontinue": o), lower case;
// empty for none.
QString mnemonicOf(const QString &text)
{
    // Stopping one character short of the end ignores a trailing ampersand. In "Save && &Quit" the
    // pair is skipped and q is returned.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return text.at(i + 1).toLower();
        ++i; // "&&" is a plain ampersand
    }
    return QString();
}

} // namespace

void expectOneBoxThatWentBack(const BoxAnswerer &user, const QString &question)
{
    ASSERT_EQ(user.boxes().size(), 1);
    const BoxAnswerer::Box &box = user.boxes().first();
    EXPECT_TRUE(box.text.startsWith(question)) << box.text.toStdString();
    EXPECT_FALSE(box.stayedOpen) << "the box did not answer";
    EXPECT_EQ(box.defaultButton.toStdString(), box.buttons.last().toStdString()) << "Enter's choice";
    QStringList mnemonics;
    for (const QString &button : box.buttons) {
        if (!mnemonicOf(button).isEmpty())
            mnemonics << mnemonicOf(button);
    }
    // removeDuplicates returns how many entries it removed, so zero means no two buttons share a
    // letter. Buttons without a mnemonic were left out above.
    EXPECT_EQ(mnemonics.removeDuplicates(), 0) << box.buttons.join(' ').toStdString();
}

const char *wayName(BoxAnswerer::Way way)
{
    return way == BoxAnswerer::Way::Escape ? "Escape" : "close button";
}
