// The main window: construction, start of a job, closing and the seams where
// the colour, certificate and KDM pages plug in.
#include "editor/mainwindow.h"
#include "editor/window_state_keys.h"
#include "profiles/codec_names.h"
#include "ui_mainwindow.h"

#include "app/aboutbox.h"
#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "app/base/focus_in_view.h"
#include "app/base/page_keys.h"
#include "app/base/wheel_on_fields.h"
#include "app/manual.h"
#include "app/base/settings.h"
#include "app/base/settings_file.h"
#include "app/base/shown_text.h"
#include "app/base/tab_order.h"
#include "certificates/db_location.h"
#include "certificates/dlgkdmmngrproperties.h"
#include "certificates/dlgservercert.h"
#include "editor/task.h"
#include "editor/window_geometry.h"
#include "filters/dlgxyz.h"
#include "profiles/profile.h"
#include "resources/lumora_resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QScrollArea>

namespace {

const char *const kDcpDevice = "DCP/ZEP";
// The colour page's title, which names its settings file.
const char *const kColourPageTitle = "Export Conversion Color Effect";

QString appName()
{
    return QLatin1String(kApplicationName);
}

struct DeviceRow {
    const char *device;
    QStringList codecs;
    int maxBitrate; // 0: keep the form's range
    bool chromaEnabled;
    bool hdRow;
    bool sdRow;
};

DeviceRow deviceRow(const QString &deviceType)
{
    if (deviceType == QLatin1String(kDcpDevice))
        return {kDcpDevice, {kCodecJp2kDcinema, kCodecMpeg2Dcinema, kCodecH264Dcinema}, 0, true, true, false};
    if (deviceType == QLatin1String("HVN_UNCOMPRESSED"))
        return {"HVN_UNCOMPRESSED", {kCodecUncompHvn}, 250, true, false, false};
    if (deviceType == QLatin1String("HVN_HD"))
        return {"HVN_HD", {kCodecJpeg2000Hvn}, 250, true, false, false};
    if (deviceType == QLatin1String("KT210/KR310/KT5200"))
        return {"KT210/KR310/KT5200", {kCodecMpeg2Dcinema, kCodecH264Dcinema, kCodecVc1Dcinema}, 80, false, true, true};
    if (deviceType == QLatin1String("Brondo"))
        return {"Brondo", {kCodecMpeg2Brondo}, 80, true, true, true};
    return {"", {kCodecMpeg2Brondo}, 80, true, false, false};
}

// The tool box shows each page in a scroll area of its own, as the colour
// page shows its controls: each would take a Tab stop of its own and do
// nothing with it. Tab reaches the controls inside, and the areas scroll to
// the one that takes focus (keepFocusInView).
void dropScrollAreaTabStops(QWidget *root)
{
    for (QScrollArea *area : root->findChildren<QScrollArea *>())
        area->setFocusPolicy(Qt::NoFocus);
}

} // namespace

QString mainWindowStateFile()
{
    return g_settings.settingsFilePath(QStringLiteral("Lumora Editor.ini"));
}

MainWindow::MainWindow(QWidget *parent, const QString &deviceType, const QString &mode)
    : QMainWindow(parent),
      ui(new Ui::MainWindow)
{
    initLumoraResources();
    // The store is loaded before the state file is opened, so that the state
    // file is read from the same Settings folder that the job writes it to
    // as it ends.
    g_settings.load(false, true, appName());
    // The job writes it as it ends: a file that cannot take it is named now.
    const SettingsFile state(mainWindowStateFile(), SettingsFile::UnwritableNamed::OnRead);

    ui->setupUi(this);
    setAttribute(Qt::WA_MacSmallSize);
    task = new CTask(deviceType, mode);

    setWindowIcon(QIcon(QStringLiteral(":/images/LumoraSchedule.png")));
    setWindowTitle(tr("Korvel Digital Cinema Package Export Settings:"));

    const QByteArray geometry = state.value(QString(windowstate::kGeometry)).toByteArray();
    const QSize size = state.value(QString(windowstate::kWindowSize), QSize(1024, 768)).toSize();
    const QRect screenLeftOn = state.value(QString(windowstate::kScreenGeometry)).toRect();
    qsLastSubtitleFile = state.value(QString(windowstate::kLastSubtitleFile), QString()).toString();

    // The folders of the last job, where they can serve, else the Certs
    // folder; the others are named as the job starts (certFoldersReplaced).
    const QString certs = g_settings.getCertsFolder();
    const auto leftOut = [this, &certs](FolderKind kind, const QString &folder, dblocation::Verdict verdict) {
        const QString place = kind == FolderKind::Database ? dblocation::locationOf(folder) : folder;
        if (!folder.isEmpty() && QDir::cleanPath(place) != QDir::cleanPath(certs))
            m_lastJobFoldersLeftOut.append({kind, folder, dblocation::told(verdict)});
    };
    task->serverCertDir = state.value(QString(windowstate::kServerCertDir), QString()).toString();
    const dblocation::Verdict database = dblocation::judge(task->serverCertDir);
    if (database != dblocation::Verdict::Usable) {
        leftOut(FolderKind::Database, task->serverCertDir, database);
        task->serverCertDir = certs;
    }
    task->signerCertDir = state.value(QString(windowstate::kSignerCertDir), QString()).toString();
    if (!QFileInfo(task->signerCertDir).isDir()) {
        leftOut(FolderKind::Signer, task->signerCertDir, dblocation::Verdict::Missing);
        task->signerCertDir = certs;
    }

    // The saved size wins over the one inside the geometry, whose place
    // stays; both are fitted on the screen the window opens on.
    restoreWindowPlace(*this, geometry, size, screenLeftOn);
    updating = false;

    const char *const icons[] = {":/images/db16x16.png",       ":/images/scaling.png", ":/images/Clip16x16.png",
                                 ":/images/3d_glasses.png",    ":/images/wizard.png",  ":/images/font.png",
                                 ":/images/db_generateKDM.png"};
    for (int item : {0, 2, 3, 1, 4, 5, 6})
        ui->toolBox->setItemIcon(item, QIcon(QLatin1String(icons[item])));

    if (task->deviceType == QLatin1String("HVN_UNCOMPRESSED"))
        ui->toolBox->removeItem(3);
    if (task->deviceType != QLatin1String(kDcpDevice))
        ui->toolBox->removeItem(0);

    applyDeviceType(deviceType);

    while (ui->tabWidget->count() > 0)
        ui->tabWidget->removeTab(0);

    dlgKdmMngrProperties =
        new DlgKdmMngrProperties(ui->tabWidget_kdm_generate, nullptr, QString(), QString(), QString());
    for (QWidget *w :
         std::initializer_list<QWidget *>{dlgKdmMngrProperties->pbApply, dlgKdmMngrProperties->pbClose,
                                          dlgKdmMngrProperties->le_kdm_name, dlgKdmMngrProperties->tl_kdmName})
        w->hide();
    dlgServerCert = new DlgServerCert(ui->tabWidget_kdm_generate, task->serverCertDir, true);
    // Its warnings show the KDM dates as the settings page shows them.
    dlgServerCert->set_kdm_date_format(dlgKdmMngrProperties->dte_end_validity->displayFormat());
    ui->tabWidget_kdm_generate->addTab(dlgKdmMngrProperties, QIcon(), tr("Kdm Settings"));
    ui->tabWidget_kdm_generate->addTab(dlgServerCert, QIcon(), tr("Certificate Manager"));
    // The ticked certificates are judged against the validity window of the
    // settings page. The window follows every change of its dates and time
    // zone; the certificates are judged again only once the user has finished
    // editing a date or has chosen a time zone, as a date field passes
    // through other dates while its digits are typed (a job being shown is
    // judged once, when it is complete). An edit that ends as OK or Cancel
    // takes the focus shows no box: it would take the click, and OK asks
    // itself.
    connect(dlgKdmMngrProperties, &DlgKdmMngrProperties::updated, this, &MainWindow::passKdmWindow);
    connect(dlgKdmMngrProperties->cb_timezone, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::passKdmWindow);
    const auto kdmWindowEdited = [this] {
        passKdmWindow();
        const QWidget *next = QApplication::focusWidget();
        if (!updating && next != ui->pbOk && next != ui->pbCancel)
            dlgServerCert->recheck_ticked_certificates();
    };
    for (QDateTimeEdit *date : {dlgKdmMngrProperties->dte_start_validity, dlgKdmMngrProperties->dte_end_validity})
        connect(date, &QDateTimeEdit::editingFinished, this, kdmWindowEdited);
    connect(dlgKdmMngrProperties->cb_timezone, QOverload<int>::of(&QComboBox::activated), this, kdmWindowEdited);
    passKdmWindow();

    dropScrollAreaTabStops(this);
    keepFocusInView();
    keepTheWheelForFocusedFields();
    reachPagesByKeyboard(ui->toolBox);
    // The KDM pages just added, and the colour page once it is, would come
    // after OK and Cancel.
    keepTabInScreenOrder(this);
    ui->toolBox->setCurrentIndex(0);
    updateControls();
}

// The device-dependent rows of the form (the constructor's argument
// decides, not the task), then its lists.
void MainWindow::applyDeviceType(const QString &deviceType)
{
    const DeviceRow row = deviceRow(deviceType);
    fillDeviceLists(deviceType);
    if (row.maxBitrate > 0) {
        ui->sbBitRateSD->setMaximum(row.maxBitrate);
        ui->sbBitRateHD->setMaximum(row.maxBitrate);
    }

    ui->cbAdaptiveEncoding->setChecked(false);
    ui->cbChroma->setEnabled(row.chromaEnabled);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->tlBitRateHd, ui->sbBitRateHD, ui->tlBitRateHd2})
        w->setVisible(row.hdRow);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->tlBitRateSd, ui->sbBitRateSD, ui->tlBitRateSd2})
        w->setVisible(row.sdRow);

    const bool hvnUncompressed = deviceType == QLatin1String("HVN_UNCOMPRESSED");
    ui->tl10bitsSupport->setVisible(hvnUncompressed);
    ui->cb10bits->setVisible(hvnUncompressed);
    const bool brondo = deviceType == QLatin1String("Brondo");
    ui->tl3DMode->setVisible(brondo);
    ui->cb3DMode->setVisible(brondo);
}

// The lists the window fills in place of the form's own.
void MainWindow::fillDeviceLists(const QString &deviceType)
{
    ui->cbDefaultMxfCategory->clear();
    ui->cbDefaultMxfCategory->addItems(
        {"feature", "trailer", "test", "teaser", "rating", "advertisement", "short", "transitional", "psa", "policy"});

    ui->cbFormat->clear();
    ui->cbFormat->addItems(deviceRow(deviceType).codecs);

    ui->cbGop->clear();
    ui->cbGop->addItems({"I only", "Single Pass Closed GOP"});

    ui->cbForceResolutionMode->clear();
    ui->cbForceResolutionMode->addItems({tr("Custom"), tr("1920x1080"), tr("1998x1080 2K Flat"),
                                         tr("2048x858 2K Scope"), tr("2048x1080 2K Full"), tr("3840x2160"),
                                         tr("3996x2160 4K Flat"), tr("4096x1716 4K Scope"), tr("4096x2160 4K Full")});

    ui->cbFps->clear();
    ui->cbFps->addItems({"23.98", "24", "25", "29.97", "30", "47.95", "48", "50", "59.94", "60", "72", "96"});
    ui->cbFps->setCurrentIndex(3);
}

MainWindow::~MainWindow()
{
    while (ui->tabWidget->count() > 0)
        ui->tabWidget->removeTab(0);
    delete dlgXyz;
    dlgXyz = nullptr;
    delete dlgKdmMngrProperties;
    dlgKdmMngrProperties = nullptr;
    // What the window keeps for the next job was written as the job ended
    // (endJob).
    delete dlgServerCert;
    dlgServerCert = nullptr;
    delete task;
    task = nullptr;
    delete ui;
}

bool MainWindow::init(const QString &input, const QString &output)
{
    qsOutputFile = output;

    // The colour page reads and writes its settings file as it is built,
    // after the first frame. Where that file cannot be read or written, the
    // page is built now, so that the box the job starts with (the load's)
    // names it with the other files the job cannot keep.
    if (!settingsFileUsable(DlgXYZ::settingsFileOf(QLatin1String(kColourPageTitle))))
        colourPage();
    // What the load has to tell comes in one box: with its refusal, where
    // the job cannot start.
    QStringList told;
    if (!g_settings.load(true, true, appName(), &told)) {
        told.prepend(QStringLiteral("Error: Cannot read application settings."));
        Dialogs::critical(nullptr, QStringLiteral("LumoraSchedule"), told.join(QLatin1Char('\n')));
        return false;
    }
    if (!told.isEmpty())
        Dialogs::warning(nullptr, appName(), told.join(QLatin1Char('\n')));
    if (!checkDatabaseFolder(g_settings.getKdmsFolder()) || !checkDatabaseFolder(g_settings.getCertsFolder()))
        return false;

    dlgKdmMngrProperties->set_standard_choices(false, false, false);

    QString reason;
    if (!input.isEmpty() && !task->load(input, true, &reason)) {
        Dialogs::warning(this, appName(),
                         QStringLiteral("Warning: Cannot read the task file %1 (%2). The job starts from the default "
                                        "settings.")
                             .arg(shownPath(input), reason));
    } else if (!task->timedTextLeftOut.isEmpty()) {
        // The job would be written without them: the user learns which and
        // why before anything else.
        QStringList lines;
        for (const CTask::LeftOutTimedText &entry : task->timedTextLeftOut)
            lines.append(entry.text());
        Dialogs::warning(this, appName(),
                         QStringLiteral("Warning: These timed-text files of the task cannot be used and are left out; "
                                        "OK writes the job without them:\n%1")
                             .arg(lines.join(QLatin1Char('\n'))));
    }

    // Before the boxes of the KDM recipients, which name the folder in use.
    const QStringList folders = certFoldersReplaced();
    if (!folders.isEmpty())
        Dialogs::warning(this, appName(),
                         QStringLiteral("Warning: The job cannot use these certificate folders:\n%1")
                             .arg(folders.join(QLatin1Char('\n'))));

    showTask();
    updateControls();
    // A date the task's KDM window cannot be read from leaves the window
    // refused until the user sets it; the user learns which date now.
    bool startLacking = false;
    bool endLacking = false;
    if (!task->kdmServers.isEmpty() && dlgKdmMngrProperties->lackingDates(&startLacking, &endLacking)) {
        const QString which = startLacking && endLacking ? QStringLiteral("start and end of validity")
                              : startLacking             ? QStringLiteral("start of validity")
                                                         : QStringLiteral("end of validity");
        Dialogs::warning(this, appName(),
                         QStringLiteral("Warning: The KDM %1 of the task cannot be read; the Kdm Settings page shows "
                                        "a date of its own in its place, and an encrypted job is refused until that "
                                        "date is set.")
                             .arg(which));
    }
    // A job from another machine may name LUT files that are not here: the
    // user learns which before working on the job, not from OK's refusal.
    if (ui->cbColorFilter->isChecked()) {
        const QStringList problems = colorFilterLutProblems(task->profile->color);
        if (!problems.isEmpty())
            Dialogs::warning(this, appName(),
                             QStringLiteral("Warning: The colour filter of the task names LUT files that cannot be "
                                            "used; OK refuses the job until the Color page names LUT files that can "
                                            "be used:\n%1")
                                 .arg(problems.join(QLatin1Char('\n'))));
    }
    return true;
}

// A database folder must exist; its "DB" sub-folder is created when missing.
bool MainWindow::checkDatabaseFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir()) {
        Dialogs::critical(nullptr, appName(),
                          QStringLiteral("%1 database folder cannot be found").arg(shownPath(folder)));
        return false;
    }
    const QString db = folder + QStringLiteral("/DB");
    if (QFileInfo(db).isDir())
        return true;
    if (!createFolder(db) || !QFileInfo(db).isDir()) {
        Dialogs::critical(nullptr, appName(),
                          QStringLiteral("Cannot create default database folder %1").arg(shownPath(db)));
        return false;
    }
    return true;
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The form's texts come back with its own lists; the device lists, the
    // title and every current choice are put back afterwards.
    const QList<QComboBox *> combos = findChildren<QComboBox *>();
    QList<QPair<QString, int>> current;
    for (QComboBox *combo : combos)
        current.append({combo->currentText(), combo->currentIndex()});
    const bool wasUpdating = updating;
    updating = true;
    ui->retranslateUi(this);
    fillDeviceLists(task->deviceType);
    for (int i = 0; i < combos.size(); ++i) {
        const int byText = combos[i]->findText(current[i].first);
        combos[i]->setCurrentIndex(byText >= 0 ? byText : current[i].second);
    }
    setWindowTitle(tr("Korvel Digital Cinema Package Export Settings:"));
    updating = wasUpdating;
    updateControls();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    endJob(JobEnd::Cancelled);
}

void MainWindow::on_pbCancel_clicked()
{
    endJob(JobEnd::Cancelled);
}

void MainWindow::on_action_About_triggered()
{
    showAboutDialog(this);
}

void MainWindow::on_actionManual_triggered()
{
    openUserManual(this);
}

// --- seams of the colour, certificate and KDM pages -------------------------

QString MainWindow::certDbFolder() const
{
    return dlgServerCert->db_location();
}

// A task's folder switches the page only when it holds a database, as the
// remembered folder must: any other folder would open an empty database and
// have the next Add create one there.
void MainWindow::setCertDbFolder(const QString &folder)
{
    const QString root = certDbFolderFor(folder);
    if (root == certDbFolder())
        return;
    QString error;
    dlgServerCert->set_db_location(root, error);
}

QString MainWindow::certDbFolderFor(const QString &folder) const
{
    return dblocation::judge(folder) == dblocation::Verdict::Usable ? dblocation::locationOf(folder) : certDbFolder();
}

// The certificate folders named for the job, by the last job or by the task
// (as the machine it was written on has them), that cannot serve here: the
// job goes on with others, and OK writes those.
QStringList MainWindow::certFoldersReplaced() const
{
    QStringList lines;
    const auto replaced = [this, &lines](FolderKind kind, const QString &folder, const QString &namedBy,
                                         const QString &why) {
        const bool database = kind == FolderKind::Database;
        const QString used = database ? certDbFolderFor(task->serverCertDir) : task->signerCertDir;
        if (QDir::cleanPath(database ? dblocation::locationOf(folder) : folder) == QDir::cleanPath(used))
            return;
        lines.append(QStringLiteral("%1 folder %2 %3 %4; the job uses %5 instead.")
                         .arg(database ? QStringLiteral("Certificate database") : QStringLiteral("Signer certificate"),
                              shownPath(folder), namedBy, why, shownPath(used)));
    };
    for (const FolderLeftOut &left : m_lastJobFoldersLeftOut)
        replaced(left.kind, left.folder, QStringLiteral("of the last job"), left.why);
    for (const CTask::MissingFolder &missing : task->certFoldersMissing) {
        const bool database = missing.element == QLatin1String("SERVER_CERT_DIR");
        replaced(database ? FolderKind::Database : FolderKind::Signer, missing.folder,
                 QStringLiteral("(%1)").arg(missing.element), dblocation::told(dblocation::Verdict::Missing));
    }
    // A folder of the task without a database (the record keeps every
    // folder it names).
    const dblocation::Verdict database = dblocation::judge(task->serverCertDir);
    if (database == dblocation::Verdict::NoDatabase)
        replaced(FolderKind::Database, task->serverCertDir, QStringLiteral("(SERVER_CERT_DIR)"),
                 dblocation::told(database));
    return lines;
}

bool MainWindow::kdmValidityOk() const
{
    return dlgKdmMngrProperties->validity_ok;
}

bool MainWindow::anyRecipientCertChecked() const
{
    return dlgServerCert->is_any_cert_checked();
}

// The window the certificates are judged against: the page's dates in its
// time zone, none while the page refuses them.
void MainWindow::passKdmWindow()
{
    s_kdm_srv_struct shown;
    if (kdmValidityOk())
        dlgKdmMngrProperties->get_kdm_properties(&shown);
    dlgServerCert->set_kdm_window(shown.props.startValidity, shown.props.endValidity, shown.props.timeZone);
}

void MainWindow::showKdmRecipients()
{
    dlgServerCert->check_kdm_servers(task->kdmServers);
    // A recipient the database lacks cannot be ticked: the user is told
    // before OK would leave it out.
    const QStringList missing = dlgServerCert->kdm_servers_not_found(task->kdmServers);
    if (!missing.isEmpty()) {
        Dialogs::warning(this, appName(),
                         QStringLiteral("Warning: These KDM recipients of the task are not in the certificate "
                                        "database of %1 and are not selected:\n%2")
                             .arg(shownPath(certDbFolder()), missing.join(QLatin1Char('\n'))));
    }
    if (!task->kdmServers.isEmpty())
        dlgKdmMngrProperties->set_kdm_properties(&task->kdmServers.first());
    passKdmWindow();
    dlgServerCert->recheck_ticked_certificates();
}

void MainWindow::collectKdmRecipients()
{
    if (ui->cbEncryp->isChecked() && kdmValidityOk() && anyRecipientCertChecked()) {
        s_kdm_srv_struct recipient;
        dlgKdmMngrProperties->get_kdm_properties(&recipient);
        dlgServerCert->get_kdm_servers(recipient, task->kdmServers);
    } else {
        task->kdmServers.clear();
    }
}

// The colour page is built when it is first needed, or just after the first
// frame: nothing on that frame shows it unless the job's colour filter is on.
DlgXYZ *MainWindow::colourPage()
{
    if (dlgXyz)
        return dlgXyz;
    // The page writes its settings file only while it is being built.
    dlgXyz = new DlgXYZ(nullptr, QStringLiteral("Color"), QLatin1String(kColourPageTitle));
    dlgXyz->saveEnabled = false;
    dropScrollAreaTabStops(dlgXyz);
    if (m_colourFilterPending) {
        m_colourFilterPending = false;
        dlgXyz->setFilter(&task->profile->color);
    }
    return dlgXyz;
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && !dlgXyz && !m_colourPageQueued) {
        m_colourPageQueued = true;
        QMetaObject::invokeMethod(this, &MainWindow::colourPage, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void MainWindow::showColorFilter()
{
    if (dlgXyz)
        dlgXyz->setFilter(&task->profile->color);
    else
        m_colourFilterPending = true;
}

void MainWindow::collectColorFilter(LutReads &lutReads)
{
    colourPage()->getFilter(&task->profile->color, &lutReads);
}
