// OK: the checks of a finished job, the task document and writing it.
#include "editor/mainwindow.h"
#include "profiles/codec_names.h"
#include "ui_mainwindow.h"

#include "app/base/dialogs.h"
#include "app/base/file_replace.h"
#include "app/base/file_utils.h"
#include "app/base/regular_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "app/base/xml_text.h"
#include "app/base/settings.h"
#include "certificates/dlgkdmmngrproperties.h"
#include "certificates/dlgservercert.h"
#include "editor/task.h"
#include "filters/dlgxyz.h"
#include "filters/embedded_file.h"
#include "profiles/profile.h"
#include "profiles/target_format.h"
#include "profiles/video_format.h"

#include <cerrno>
#include <new>

namespace {

QString appName()
{
    return QLatin1String(kApplicationName);
}

void refuse(QWidget *parent, const QString &text, const QString &title = appName())
{
    Dialogs::critical(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QString writeError(const QString &path, const QString &reason)
{
    return QStringLiteral("Error: Failed to write settings file %1 (%2).").arg(shownPath(path), reason);
}

// A warning that OK asks about before anything is written: true when the
// user goes on.
bool goOn(QWidget *parent, const QString &warning)
{
    return Dialogs::askToContinue(parent, appName(), warning);
}

// Files too large to travel inside the task are named by their path only;
// the user learns which before anything is written, and may go back.
bool goOnWithoutFiles(QWidget *parent, const QStringList &paths)
{
    constexpr long long kMiB = 1024 * 1024;
    return goOn(parent, QStringLiteral("Warning: A task file carries at most %1 MiB of LUT, frame and overlay files, "
                                       "none of them larger than %2 MiB. These files are named by their path only "
                                       "where they are used beyond that, and the export must find them there:\n%3")
                            .arg(QString::number(kMaxEmbeddedJobBytes / kMiB),
                                 QString::number(kMaxEmbeddedFileBytes / kMiB), paths.join(QLatin1Char('\n'))));
}

// The timed text of the kind the form shows is the job's.
CTask::TimedTextKind timedTextKind(const QComboBox &kinds)
{
    return kinds.currentIndex() == 0 ? CTask::TimedTextKind::Subtitle : CTask::TimedTextKind::Caption;
}

} // namespace

bool MainWindow::overJp2kBitrateLimit(QString frameRate, int hdBitrate)
{
    if (frameRate.size() == 2)
        frameRate += QStringLiteral(".00");
    return frameRate.toDouble() <= 30.0 && hdBitrate >= 251;
}

bool MainWindow::checkColorFilter(CProfile *profile, const LutReads &lutReads)
{
    if (ui->cbColorFilter->isChecked() && !profile->color.enabled) {
        // The page's verdict, with what makes it: which field, which file.
        QStringList lines(QStringLiteral("Error: Color filter is invalid. Please check settings"));
        lines += colorFilterLutProblems(profile->color, lutReads);
        refuse(this, lines.join(QLatin1Char('\n')), QStringLiteral("Lumora Editor"));
        return false;
    }
    return true;
}

void MainWindow::on_pbOk_clicked()
{
    // Each LUT file is judged once for this OK: its checks and the refusal's
    // text share the same reads. Writing the task embeds the file as it
    // reads it then.
    LutReads lutReads;
    collectSettings(lutReads);
    CProfile *p = task->profile.get();
    const int width = p->user_defined_resize_width;
    const int height = p->user_defined_resize_height;

    if (!checkColorFilter(p, lutReads))
        return;

    int rateNum = 0, rateDen = 1;
    parseFrameRate(p->frame_rate, rateNum, rateDen);

    if (!ui->cbDefaultCplTitle->isChecked() && ui->leCplTitle->text().isEmpty())
        return refuse(this, QStringLiteral("Error: Cpl title is empty."));
    if (ui->leCreator->text().isEmpty())
        return refuse(this, QStringLiteral("Error: Creator field is empty."));
    if (ui->leIssuer->text().isEmpty())
        return refuse(this, QStringLiteral("Error: Issuer field is empty."));
    if (ui->leAnnotationText->text().isEmpty())
        return refuse(this, QStringLiteral("Error: Annotation text field is empty."));

    if (p->video_codec == kCodecJp2kDcinema && overJp2kBitrateLimit(p->frame_rate, p->hd_bitrate)) {
        return refuse(this, QStringLiteral("Error: Selected bitrate is higher than 250 Mbits/s.\nThis settings is "
                                           "only valid if selected frame rate is greater than 30 fps.Selected "
                                           "frame rate is set to %1")
                                .arg(p->frame_rate));
    }

    QString message;
    int format = 95, resizeWidth = width, resizeHeight = height;
    int cropV = 0, cropH = 0, padV = 0, padH = 0, parNum = 1, parDen = 1;
    if (!computeEncodingTarget(width, height, rateNum, rateDen, 1, 1, 0, false, p->video_codec, p->scaling,
                               p->force_resolution, format, resizeWidth, resizeHeight, cropV, cropH, padV, padH, parNum,
                               parDen, message))
        return refuse(this, message);

    if (ui->cbEncryp->isChecked()) {
        // The window was judged when its fields last changed; its end may
        // have passed since, with the job open.
        dlgKdmMngrProperties->judgeWindow();
        if (!kdmValidityOk())
            return refuse(this, QStringLiteral("Error: Please check kdm validity dates."));
        if (!anyRecipientCertChecked())
            return refuse(this, QStringLiteral("Error: Kdm server selection is empty."));
        if (!recipientCertificatesInPlace())
            return;
    }

    if (p->mxf_packaging_format == 1) {
        for (const auto &entry : task->timedText) {
            if (entry)
                return refuse(this, QStringLiteral("Error: Caption/Subtitle only supported for Interop dcp."));
        }
    }

    // Ticked certificates that miss the KDM window and the user has not been
    // told of yet (an edit of a date that ends with this click included).
    if (ui->cbEncryp->isChecked()) {
        passKdmWindow();
        const QStringList findings = dlgServerCert->take_untold_warnings();
        if (!findings.isEmpty()
            && !goOn(this, findings.join(QLatin1Char('\n'))
                               + QStringLiteral("\n\nContinue writes the job with these certificates; Cancel "
                                                "goes back to the window.")))
            return;
    }

    // The document is built as bytes and written as built: its embedded files
    // may come to hundreds of megabytes. Running out of memory for it fails
    // this OK only.
    QByteArray bytes;
    EmbeddedFileBudget budget;
    try {
        appendTaskXml(bytes, budget, lutReads);
    } catch (const std::bad_alloc &) {
        return refuse(this, writeError(qsOutputFile, QStringLiteral("not enough memory")));
    }
    if (bytes.size() > kMaxTaskFileBytes)
        return refuse(this, writeError(qsOutputFile, QStringLiteral("the task would be larger than %1 MiB, more than "
                                                                    "a task file may hold")
                                                         .arg(kMaxTaskFileBytes >> 20)));
    if (!budget.leftOut().isEmpty() && !goOnWithoutFiles(this, budget.leftOut()))
        return;
    if (!writeTaskFile(bytes))
        return;

    endJob(JobEnd::Accepted);
}

// A task naming a certificate file that is gone, or that holds another
// certificate now, would be accepted here and fail only when its KDMs are
// made: the user refreshes the page and ticks the recipients again.
bool MainWindow::recipientCertificatesInPlace()
{
    const QStringList notInPlace = dlgServerCert->tickedCertificatesNotInPlace();
    if (notInPlace.isEmpty())
        return true;
    refuse(this, QStringLiteral("Error: These KDM recipients' certificates are no longer in the certificate database "
                                "as the job ticked them:\n%1\nRefresh the Certificate Manager and tick the "
                                "recipients again.")
                     .arg(notInPlace.join(QLatin1Char('\n'))));
    return false;
}

// Replaces the output file as a whole (see replaceFileContent): a failure
// leaves the old file as it was. A link at the output path is replaced by the
// task file, whatever it points at; anything else but a regular file (a
// folder, a FIFO, a device) is refused, never replaced. A file that its
// folder keeps from being replaced (a colleague's in a shared folder) is
// rewritten in place.
bool MainWindow::writeTaskFile(const QByteArray &bytes)
{
    QString reason = systemReason(ENOENT); // no output path
    const ReplaceResult result =
        qsOutputFile.isEmpty() ? ReplaceResult::NotCreated : replaceFileContent(qsOutputFile, bytes, reason);
    // Each failure names the system's reason, as a full disk does.
    if (result == ReplaceResult::NotCreated)
        refuse(this,
               QStringLiteral("Error: Failed to create settings file %1 (%2).").arg(shownPath(qsOutputFile), reason));
    else if (result == ReplaceResult::NotWritten)
        refuse(this, writeError(qsOutputFile, reason));
    return result == ReplaceResult::Replaced;
}

QString MainWindow::taskXml()
{
    QByteArray utf8;
    EmbeddedFileBudget budget;
    LutReads lutReads;
    appendTaskXml(utf8, budget, lutReads);
    return QString::fromUtf8(utf8);
}

// The form goes into the task first; the task writes itself.
void MainWindow::appendTaskXml(QByteArray &utf8, EmbeddedFileBudget &budget, LutReads &lutReads)
{
    collectSettings(lutReads);
    task->profile->name = task->cplTitle;
    task->appendXml(utf8, timedTextKind(*ui->cbTimedText), certDbFolder(), budget);
}

// Lists the timed text the task file carries: that of the kind shown.
QString MainWindow::buildDescription()
{
    collectSettings();
    task->profile->name = task->cplTitle;
    return task->description(timedTextKind(*ui->cbTimedText));
}
