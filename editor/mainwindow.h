#pragma once

#include "editor/kdm_records.h"
#include "filters/csv_lut.h"

#include <QList>
#include <QMainWindow>
#include <QString>

class CProfile;
class CTask;
class DlgKdmMngrProperties;
class DlgServerCert;
class DlgXYZ;
class EmbeddedFileBudget;
class QCloseEvent;
class QEvent;
class QLineEdit;

namespace Ui {
class MainWindow;
}

// The editor's one window: the settings of one export job in a tool box of
// pages, OK and Cancel below. OK writes the output task file and ends the
// event loop with 0; Cancel and closing end it with -1.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(QWidget *parent, const QString &deviceType, const QString &mode);
    ~MainWindow() override;

    // Prepares the job: keeps the output path, loads the settings store,
    // checks the database folders, reads the input task file (empty path:
    // none) and shows it. False after a failure already shown to the user.
    bool init(const QString &input, const QString &output);

    CTask *task = nullptr;

    // Task record into the form and back.
    bool showTask();
    void collectSettings();
    // The same, the colour filter's CSV LUT files judged by their reads in
    // `lutReads`, those made added to it (see DlgXYZ::getFilter).
    void collectSettings(LutReads &lutReads);
    void updateControls();
    void fillAudioConfigs(int packaging);
    void setBitrateLimits(const QString &codec, int sd, int hd);
    void updateFilterTabs(QWidget *current);

    // The task document written on OK, and its plain-text description.
    QString taskXml();
    // The task document appended as UTF-8, as OK writes it; the embedded
    // files share the budget, which notes those left out. The form is
    // collected with `lutReads` as above: OK hands in the reads its checks
    // made, so that it judges each LUT file once.
    void appendTaskXml(QByteArray &utf8, EmbeddedFileBudget &budget, LutReads &lutReads);
    QString buildDescription();

    void browseTimedTextFile(QLineEdit *edit, int slot);

    QString outputFile() const { return qsOutputFile; }
    QString lastSubtitleFile() const { return qsLastSubtitleFile; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void on_pbOk_clicked();
    void on_pbCancel_clicked();

    void on_cbTimedText_currentIndexChanged(int index);
    void on_cbColorFilter_clicked();
    void on_cbFps_activated(int index);
    void on_sbHeight_valueChanged(int value);
    void on_sbWidth_valueChanged(int value);
    void on_cbForceResolutionMode_activated(const QString &text);
    void on_cb3DMode_activated(int index);
    void on_cbStereoscopic_clicked();
    void on_cbMXFAudioConfig_activated(int index);
    void on_cbEncryp_clicked();
    void on_cbDefaultMxfCategory_activated(const QString &text);
    void on_cbMXFpackaging_activated(int index);
    void on_cbAdaptiveEncoding_clicked();
    void on_cbConvertToInterlace_clicked();
    void on_sbBitRateHD_valueChanged(const QString &text);
    void on_sbBitRateSD_valueChanged(const QString &text);
    void on_cb10bits_activated(const QString &text);
    void on_cbChroma_activated(int index);
    void on_cbGop_activated(int index);
    void on_cbEncode_activated(int index);
    void on_cbFormat_activated(const QString &codec);
    void on_cbDefaultCplTitle_clicked();

    void on_pbBrowseSubtitle_clicked();
    void on_pbBrowseCaption_clicked();
    void on_pbBrowseCaption_2_clicked();
    void on_pbBrowseCaption_3_clicked();
    void on_pbBrowseCaption_4_clicked();
    void on_pbBrowseCaption_5_clicked();
    void on_pbBrowseCaption_6_clicked();
    void on_pbClearSubtitle_clicked();
    void on_pbClearCaption_clicked();
    void on_pbClearCaption_2_clicked();
    void on_pbClearCaption_3_clicked();
    void on_pbClearCaption_4_clicked();
    void on_pbClearCaption_5_clicked();
    void on_pbClearCaption_6_clicked();
    void on_pbEditWithDcnc_clicked();

    void on_action_About_triggered();
    void on_actionManual_triggered();

private:
    // JPEG 2000 above 250 Mbit/s is only for frame rates above 30 fps (a
    // two-character rate such as "24" reads as "24.00").
    static bool overJp2kBitrateLimit(QString frameRate, int hdBitrate);
    // Refuses a colour filter found invalid, naming its problems as
    // `lutReads` shows its LUT files.
    bool checkColorFilter(CProfile *profile, const LutReads &lutReads);
    bool checkDatabaseFolder(const QString &folder);
    bool writeTaskFile(const QByteArray &bytes);

    // How a job ends: with OK and its task file, or without (Cancel,
    // closing the window).
    enum class JobEnd { Accepted, Cancelled };
    // Ends the event loop (0 after OK, -1 otherwise) once what the job
    // leaves for the next one is written, and what could not be kept is told
    // in a box.
    void endJob(JobEnd end);
    // Writes what the window and its certificate page keep for the next job:
    // after OK the window's place and size, the last timed-text file; after
    // any end the certificate folders and the page's layout. The lines to
    // tell of what was not kept and has not been told yet.
    QStringList keepJobState(JobEnd end);
    void clearTimedTextSlot(int slot);
    QLineEdit *timedTextEdit(int slot) const;
    void applyDeviceType(const QString &deviceType);
    void fillDeviceLists(const QString &deviceType);

    // The certificate manager and KDM settings pages as the window uses them.
    // The certificate folder is the one that holds "DB".
    QString certDbFolder() const;
    void setCertDbFolder(const QString &folder);
    // The certificate folder the page takes for `folder`: its own where it
    // holds a database, else the one in use.
    QString certDbFolderFor(const QString &folder) const;
    // A line for each certificate folder of the last job or of the task that
    // the job cannot use (missing, or a database folder without a
    // database): the folder, why, and the one the job uses instead.
    QStringList certFoldersReplaced() const;
    bool kdmValidityOk() const;
    bool anyRecipientCertChecked() const;
    // OK's check that each ticked recipient's certificate file is still the
    // one the job ticked (another user of the database may have renamed or
    // removed it since); false after a box naming those that are not.
    bool recipientCertificatesInPlace();
    void passKdmWindow();
    void showKdmRecipients();
    void collectKdmRecipients();
    DlgXYZ *colourPage();
    void showColorFilter();
    void collectColorFilter(LutReads &lutReads);

    Ui::MainWindow *ui = nullptr;       // the form; its widgets are children of the window
    DlgXYZ *dlgXyz = nullptr;           // the colour-conversion page, a Filters tab while the filter is on
    bool m_colourFilterPending = false; // the job's filter is to be shown once the page is built
    bool m_colourPageQueued = false;    // the page is to be built after the first frame
    bool updating = false;
    QString qsLastSubtitleFile;
    QString qsOutputFile;
    DlgServerCert *dlgServerCert = nullptr; // "Certificate Manager" tab of the Kdm page
    // A folder that the last job left in the state file and this one cannot
    // use: its kind, the folder and why (see dblocation::told).
    enum class FolderKind { Database, Signer };
    struct FolderLeftOut {
        FolderKind kind;
        QString folder;
        QString why;
    };
    QList<FolderLeftOut> m_lastJobFoldersLeftOut;
    DlgKdmMngrProperties *dlgKdmMngrProperties = nullptr; // "Kdm Settings" tab of the Kdm page
};

// The window's state file: "<Settings folder>/Lumora Editor.ini" of the
// settings store as currently loaded.
QString mainWindowStateFile();
