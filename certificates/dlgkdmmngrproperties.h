// The KDM settings of a job (validity window, time zone, forensic marks,
// standard): an editable panel without a record, or the read-only view of
// one KDM of the KDM database in which only the KDM name can change.
#pragma once

#include "certificates/kdm_records.h"
#include "ui_dlgkdmmngrproperties.h"

#include <QDateTime>
#include <QDialog>
#include <QMap>
#include <QString>

#include <optional>

class QDateTimeEdit;
class QKeyEvent;
class QLabel;

class DlgKdmMngrProperties : public QDialog, public Ui::DlgKdmMngrProperties
{
    Q_OBJECT

public:
    DlgKdmMngrProperties(QWidget *parent, s_kdm_srv_struct *kdm, const QString &kdmFolder, const QString &certFolder,
                         const QString &cplFolder);
    ~DlgKdmMngrProperties() override;

    // Interop only (third flag without the first two), SMPTE locked (first
    // two without the third), then the standard rule again.
    void set_standard_choices(bool smpteCs, bool smpteSm, bool interop);
    void get_kdm_properties(s_kdm_srv_struct *record);
    void set_kdm_properties(s_kdm_srv_struct *record);

    // The time-zone item of an offset such as "+05:30": its index in the
    // list, a new item for a well-formed offset the list lacks, else the
    // item of "+00:00".
    int timezone_item(const QString &offset);
    // A new window: from `now` for one month, in the zone of the machine's
    // UTC offset at `now` (its own item where the list has none, as an
    // offset of a task gets). An offset that no item can name (one with
    // seconds, or beyond fourteen hours) gives "+00:00", with the clock
    // times of UTC.
    void set_default_window(const QDateTime &now);

    // Whether a date of the last record shown could not be read (empty or
    // malformed) and its field still waits for the user to set it; true
    // when either does.
    bool lackingDates(bool *start, bool *end) const;

    // validity_ok judged afresh against now, then updated().
    void judgeWindow();

    bool validity_ok = true;

signals:
    void updated();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_cb_cert_standard_currentIndexChanged(int index);
    void on_dte_end_validity_dateTimeChanged(const QDateTime &end);
    void on_dte_start_validity_dateTimeChanged(const QDateTime &start);
    void on_pbClose_clicked();
    void on_pbApply_clicked();

private:
    bool is_validity_ok() const;
    // Seconds east of UTC of the zone the page shows.
    int zoneSeconds() const;
    // The instant of a date field's clock time in that zone.
    QDateTime instantOf(const QDateTimeEdit *edit) const;
    void show_record_date(QDateTimeEdit *edit, const QDateTime &date, const QDateTime &standIn, bool &lacking);

    bool force_smpte = false;
    s_kdm_srv_struct *kdm_record = nullptr;
    QMap<QString, int> timezone_index;
    QLabel *m_videoMarkLabel = nullptr; // the read-only view's picture-mark text
    // The date fields hold clock times of the zone the page shows, in
    // Qt::UTC so that every clock time exists whatever the machine's zone.
    // A record date that is no date (empty or malformed in a task) leaves its
    // field at the date the page's own window would have, and the window
    // refused, until the user gives that field a date.
    bool m_startLacking = false;
    bool m_endLacking = false;
    bool m_showingRecord = false; // the fields are being given a record's dates
    // Numbers of the record that no item of their list stands for (a task's
    // audio mark 99, say) are collected as they came until their list changes.
    std::optional<qint32> m_keptStandard;
    std::optional<qint32> m_keptAudio;
    std::optional<qint32> m_keptSmpteSelection;
};
