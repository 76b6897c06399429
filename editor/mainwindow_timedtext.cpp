// The timed-text rows and the composition title's naming convention dialog.
#include "editor/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/base/dialogs.h"
#include "editor/task.h"
#include "naming/dlgnameconvention.h"

#include <memory>

// Shared by the seven browse buttons: slot 0 is the subtitle row and 1 to 6 are the caption rows.
// The new entry replaces the slot's old one only after it loads, so a cancelled dialog or a failed
// load leaves the slot and its field as they were.
void MainWindow::browseTimedTextFile(QLineEdit *edit, int slot)
{
    const QString path = Dialogs::getOpenFileName(this, QStringLiteral("Select a subtitle/caption xml file"),
                                                  qsLastSubtitleFile, QStringLiteral("Xml file (*.xml)"));
    if (path.isEmpty())
        return;

    auto entry = std::make_unique<s_timed_text_struct>();
    entry->file = path;
    QString error;
    // A failed load with an empty error text shows no dialog and just returns.
    if (!entry->load(&error)) {
        if (!error.isEmpty())
            Dialogs::critical(this, QStringLiteral("Vantor"), error);
        return;
    }
    // The type follows the kind the combo box shows at this moment, where index 0 means Subtitle,
    // and not which button was pressed.
    entry->type = ui->cbTimedText->currentIndex() != 0 ? QStringLiteral("Caption") : QStringLiteral("Subtitle");
    qsLastSubtitleFile = entry->file;
    edit->setText(entry->file);
    task->timedText[slot] = std::move(entry);
}

void MainWindow::clearTimedTextSlot(int slot)
{
    // Emptying the slot and its field together keeps the field in step with what the task carries.
    // The Interop-only check on OK looks only at slots that hold an entry.
    task->timedText[slot].reset();
    timedTextEdit(slot)->setText(QString());
}

void MainWindow::on_pbBrowseSubtitle_clicked()
{
    browseTimedTextFile(ui->leSubtitle, 0);
}
void MainWindow::on_pbBrowseCaption_clicked()
{
    browseTimedTextFile(ui->leCaption, 1);
}
void MainWindow::on_pbBrowseCaption_2_clicked()
{
    browseTimedTextFile(ui->leCaption_2, 2);
}
void MainWindow::on_pbBrowseCaption_3_clicked()
{
    browseTimedTextFile(ui->leCaption_3, 3);
}
void MainWindow::on_pbBrowseCaption_4_clicked()
{
    browseTimedTextFile(ui->leCaption_4, 4);
}
void MainWindow::on_pbBrowseCaption_5_clicked()
{
    browseTimedTextFile(ui->leCaption_5, 5);
}
void MainWindow::on_pbBrowseCaption_6_clicked()
{
    browseTimedTextFile(ui->leCaption_6, 6);
}

void MainWindow::on_pbClearSubtitle_clicked()
{
    clearTimedTextSlot(0);
}
void MainWindow::on_pbClearCaption_clicked()
{
    clearTimedTextSlot(1);
}
void MainWindow::on_pbClearCaption_2_clicked()
{
    clearTimedTextSlot(2);
}
void MainWindow::on_pbClearCaption_3_clicked()
{
    clearTimedTextSlot(3);
}
void MainWindow::on_pbClearCaption_4_clicked()
{
    clearTimedTextSlot(4);
}
void MainWindow::on_pbClearCaption_5_clicked()
{
    clearTimedTextSlot(5);
}
void MainWindow::on_pbClearCaption_6_clicked()
{
    clearTimedTextSlot(6);
}

void MainWindow::on_pbEditWithDcnc_clicked()
{
    // The dialog checks the current title ("untitled" when empty); a refused
    // one opens cleaned into a film title with the dialog's last choices.
    DlgNameConvention dialog(this);
    dialog.PrepareForTitle(ui->leCplTitle->text());
    dialog.setModal(true);
    // Only an accepted dialog changes the title field; cancelling keeps the title as typed.
    if (dialog.exec() == QDialog::Accepted)
        ui->leCplTitle->setText(dialog.GetClipTitle());
}
