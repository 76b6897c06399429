/*
 * Shows a KDM record's properties, or the settings for a new KDM when there is no record. The
 * validity window is two date fields that hold bare clock times plus a time-zone list. Each
 * field's clock time is read as an instant at the chosen zone's offset, and judgeWindow recomputes
 * validity_ok and emits updated whenever a date or the zone changes. set_kdm_properties fills the
 * page from a record, and get_kdm_properties writes the page back; a number that was outside its
 * list is kept unless the user picked from that list. With a record, the dates, zone, standards
 * and texts are locked, while the KDM name field stays editable for a rename.
 */
#include "certificates/dlgkdmmngrproperties.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/shown_text.h"
#include "certificates/utc_offset.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>

namespace {

// The standard handler chooses audio index 16 for SMPTE and 0 for Interop.
constexpr int kSmpteIndex = 1;
constexpr int kInteropIndex = 0;
constexpr int kAudioAllChannels = 16;
constexpr int kAudioDisabled = 0;
const char *const kUtcOffset = "+00:00";
const char *const kXml = ".xml";

// The UTC offset of a time-zone item ("GMT+05:30 Kolkata" gives "+05:30").
QString offsetOfItem(const QString &item)
{
    // Takes characters 3 to 8; an item shorter than that gives a shorter text, which
    // isWellFormedOffset refuses.
    return item.mid(3, 6);
}

// An offset of at most 14 hours: "+13:59" and "-14:00", never "+14:01".
bool isWellFormedOffset(const QString &offset)
{
    // A sign is required and minutes run from 00 to 59, so "05:30" and "+5:30" are both refused.
    static const QRegularExpression form(QStringLiteral("^[+-]((0[0-9]|1[0-3]):[0-5][0-9]|14:00)$"));
    return form.match(offset).hasMatch();
}

// A date's clock time as the date fields hold it: in Qt::UTC, where every
// clock time of every zone exists.
QDateTime clockTime(const QDateTime &date)
{
    // The zone label is dropped, not converted, so 10:00 at +02:00 becomes 10:00 UTC; an invalid
    // date stays invalid.
    return date.isValid() ? QDateTime(date.date(), date.time(), Qt::UTC) : QDateTime();
}

// The clock time of an instant in the zone `seconds` east of UTC.
QDateTime clockAt(const QDateTime &instant, int seconds)
{
    // For example, 10:00 UTC with 19800 seconds gives 15:30, labelled UTC.
    return clockTime(instant.toOffsetFromUtc(seconds));
}

// A number that is no index of its list, kept to be collected as it came.
std::optional<qint32> beyondList(qint32 number, const QComboBox *list)
{
    // A number the list can show is not kept: with two items, 1 gives nullopt and 2 is kept.
    if (number >= 0 && number < list->count())
        return std::nullopt;
    return number;
}

} // namespace

DlgKdmMngrProperties::DlgKdmMngrProperties(QWidget *parent, s_kdm_srv_struct *kdm, const QString &kdmFolder,
                                           const QString &certFolder, const QString &cplFolder)
    : QDialog(parent)
{
    setupUi(this);
    // The fields hold bare clock times; the zone list, not the fields, says which instant they
    // mean.
    for (QDateTimeEdit *edit : {dte_start_validity, dte_end_validity})
        edit->setTimeSpec(Qt::UTC);
    validity_ok = true;
    setAttribute(Qt::WA_MacSmallSize);

    for (int i = 0; i < cb_timezone->count(); ++i)
        timezone_index.insert(offsetOfItem(cb_timezone->itemText(i)), i);
    force_smpte = false;
    kdm_record = kdm;
    // A kept out-of-range number is dropped as soon as that list's index changes, so the user's
    // choice is what gets written back.
    connect(cb_cert_standard, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { m_keptStandard.reset(); });
    connect(cb_audio_watermark_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { m_keptAudio.reset(); });
    connect(cb_cert_smpte_selection, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { m_keptSmpteSelection.reset(); });
    // The same clock times are other instants in another zone.
    connect(cb_timezone, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { judgeWindow(); });

    if (kdm_record) {
        le_filename_kdm_location->setText(kdmFolder + QLatin1Char('/') + kdm_record->props.kdmDir);
        le_filename_cert_location->setText(certFolder + QLatin1Char('/') + kdm_record->certLocation);
        le_filename_cpl_location->setText(cplFolder + QLatin1Char('/') + kdm_record->props.cplDir);
    } else {
        le_filename_kdm_location->setText(kdmFolder);
    }

    // These are the defaults for a new KDM; set_kdm_properties overrides them when there is a
    // record.
    set_default_window(QDateTime::currentDateTime());
    cb_video_watermark->setChecked(true);
    cb_audio_watermark_combo->setEnabled(true);
    cb_audio_watermark_combo->setCurrentIndex(kAudioAllChannels);
    le_annotation_text->clear();
    le_annotation_text->setReadOnly(false);
    cb_cert_standard->setCurrentIndex(kSmpteIndex);

    set_kdm_properties(kdm_record);

    for (QWidget *w : std::initializer_list<QWidget *>{
             tl_filename_label, le_filename_label, tl_kdm_location, le_filename_kdm_location, tl_cert_location,
             le_filename_cert_location, tl_cpl_location, le_filename_cpl_location, tl_cert_smpte_selection})
        w->hide();
    le_filename_kdm_location->setReadOnly(true);
    le_filename_cert_location->setReadOnly(true);
    le_filename_cpl_location->setReadOnly(true);

    // A record means viewing, so the dates, zone, standard, audio list and texts are locked.
    const bool view = kdm_record != nullptr;
    le_filename_label->setReadOnly(view);
    le_annotation_text->setReadOnly(view);
    dte_start_validity->setReadOnly(view);
    dte_end_validity->setReadOnly(view);
    cb_timezone->setEnabled(!view);
    cb_audio_watermark_combo->setEnabled(!view);
    cb_cert_standard->setEnabled(!view);
    cb_cert_smpte_selection->setEnabled(!view);
    if (view) {
        cb_video_watermark->hide();
        // The SMPTE selection shows only for a record whose standard is 1.
        cb_cert_smpte_selection->setVisible(kdm_record->props.standard == 1);
    } else {
        cb_video_watermark->show();
        cb_cert_smpte_selection->show();
    }

    // The window is judged last, once every field holds its final value.
    judgeWindow();
}

DlgKdmMngrProperties::~DlgKdmMngrProperties() = default;

int DlgKdmMngrProperties::zoneSeconds() const
{
    return utcOffsetSeconds(offsetOfItem(cb_timezone->currentText()));
}

QDateTime DlgKdmMngrProperties::instantOf(const QDateTimeEdit *edit) const
{
    const QDateTime clock = edit->dateTime();
    // The field's clock time is reinterpreted at the chosen zone's offset; an invalid field gives
    // an invalid instant.
    return clock.isValid() ? QDateTime(clock.date(), clock.time(), Qt::OffsetFromUTC, zoneSeconds()) : QDateTime();
}

bool DlgKdmMngrProperties::lackingDates(bool *start, bool *end) const
{
    if (start)
        *start = m_startLacking;
    if (end)
        *end = m_endLacking;
    // Either pointer may be null; the result is true when either date was missing from the record.
    return m_startLacking || m_endLacking;
}

// Every judgement compares instants: the fields' clock times in the zone the
// page shows, and now.
bool DlgKdmMngrProperties::is_validity_ok() const
{
    const QDateTime start = instantOf(dte_start_validity);
    const QDateTime end = instantOf(dte_end_validity);
    return start.isValid() && end.isValid() && !lackingDates(nullptr, nullptr) && end > start
           && end >= QDateTime::currentDateTimeUtc();
}

void DlgKdmMngrProperties::judgeWindow()
{
    validity_ok = is_validity_ok();
    emit updated();
}

// A date given to a field whose record lacked it mends the window.
void DlgKdmMngrProperties::on_dte_end_validity_dateTimeChanged(const QDateTime &)
{
    // Only a user's edit clears the flag; set_kdm_properties raises m_showingRecord while it fills
    // the fields.
    if (!m_showingRecord)
        m_endLacking = false;
    judgeWindow();
}

// A start moved past the end makes the window as wrong as an end moved
// before the start.
void DlgKdmMngrProperties::on_dte_start_validity_dateTimeChanged(const QDateTime &)
{
    if (!m_showingRecord)
        m_startLacking = false;
    judgeWindow();
}

void DlgKdmMngrProperties::on_cb_cert_standard_currentIndexChanged(int index)
{
    // With SMPTE forced, the list snaps back with signals blocked so this handler is not
    // re-entered.
    if (force_smpte) {
        cb_cert_standard->blockSignals(true);
        cb_cert_standard->setCurrentIndex(kSmpteIndex);
        cb_cert_standard->blockSignals(false);
    }
    // Any index but Interop counts as SMPTE, which gets all audio channels and the selection;
    // Interop gets audio marking disabled. Setting the audio index also drops a kept audio number.
    const bool smpte = force_smpte || index != kInteropIndex;
    cb_audio_watermark_combo->setEnabled(smpte);
    cb_audio_watermark_combo->setCurrentIndex(smpte ? kAudioAllChannels : kAudioDisabled);
    cb_cert_smpte_selection->setVisible(smpte);
    tl_cert_smpte_selection->setVisible(smpte);
}

void DlgKdmMngrProperties::set_standard_choices(bool smpteCs, bool smpteSm, bool interop)
{
    const bool bothSmpte = smpteCs && smpteSm;
    // When Interop is allowed but the two SMPTE kinds are not both present, every item after the
    // first is removed, leaving only Interop.
    if (!bothSmpte && interop) {
        cb_cert_standard->blockSignals(true);
        while (cb_cert_standard->count() > 1)
            cb_cert_standard->removeItem(cb_cert_standard->count() - 1);
        cb_cert_standard->blockSignals(false);
    }
    // When both SMPTE kinds are present without Interop, SMPTE is selected and held there.
    if (!interop && bothSmpte) {
        force_smpte = true;
        cb_cert_standard->blockSignals(true);
        cb_cert_standard->setCurrentIndex(kSmpteIndex);
        cb_cert_standard->blockSignals(false);
    }
    // The handler is run by hand, because the index changes above were made with signals blocked.
    on_cb_cert_standard_currentIndexChanged(cb_cert_standard->currentIndex());
}

void DlgKdmMngrProperties::get_kdm_properties(s_kdm_srv_struct *record)
{
    if (!record)
        return;
    s_kdm_prop_struct &p = record->props;
    // A kept out-of-range number wins over the list's index until the user changes that list.
    p.standard = m_keptStandard.value_or(cb_cert_standard->currentIndex());
    p.timeZone = offsetOfItem(cb_timezone->currentText());
    p.label = le_filename_label->text();
    // Dates are stored as the fields' clock times; the zone is stored separately in timeZone.
    p.startValidity = dte_start_validity->dateTime();
    p.endValidity = dte_end_validity->dateTime();
    p.pictureWatermark = cb_video_watermark->isChecked();
    p.audioWatermark = m_keptAudio.value_or(cb_audio_watermark_combo->currentIndex());
    p.smpteCertSelection = m_keptSmpteSelection.value_or(cb_cert_smpte_selection->currentIndex());
    // This is the location field's text: the folder joined to the record's kdmDir, or the bare
    // folder when there is no record.
    p.kdmDir = le_filename_kdm_location->text();
    p.annotation = le_annotation_text->text();
}

void DlgKdmMngrProperties::set_default_window(const QDateTime &now)
{
    const int offset = now.offsetFromUtc();
    const QString text = utcOffsetText(offset);
    // Now's own offset names the zone when it is whole minutes and well formed; otherwise the
    // window starts at the UTC clock time under "+00:00". At 14:00 in a +02:00 zone, the fields
    // show 14:00 and a month later, with "+02:00" chosen.
    const bool nameable = offset % 60 == 0 && isWellFormedOffset(text);
    const QDateTime start = clockAt(now, nameable ? offset : 0);
    const int item = timezone_item(nameable ? text : QLatin1String(kUtcOffset));
    dte_start_validity->setDateTime(start);
    dte_end_validity->setDateTime(start.addMonths(1));
    cb_timezone->setCurrentIndex(item);
}

int DlgKdmMngrProperties::timezone_item(const QString &offset)
{
    const auto known = timezone_index.constFind(offset);
    if (known != timezone_index.constEnd())
        return known.value();
    if (!isWellFormedOffset(offset))
        return timezone_index.value(QLatin1String(kUtcOffset));
    // An offset the list lacks stays what it is: it gets an item of its own.
    cb_timezone->addItem(QStringLiteral("GMT") + offset);
    const int index = cb_timezone->count() - 1;
    timezone_index.insert(offset, index);
    return index;
}

void DlgKdmMngrProperties::set_kdm_properties(s_kdm_srv_struct *record)
{
    if (!record)
        return;
    const s_kdm_prop_struct &p = record->props;
    QString name = record->kdmName;
    // Every ".xml" in the name is removed for the title and the name field.
    name.remove(QLatin1String(kXml));
    setWindowTitle(QStringLiteral("Properties of kdm %1").arg(name));

    le_filename_label->setText(p.label);
    le_annotation_text->setText(p.annotation);
    le_kdm_name->setText(name);
    // A date that could not be read is shown as the page's own window would
    // have it, in the record's zone: a date to edit from.
    const int zone = timezone_item(p.timeZone);
    const QDateTime now =
        clockAt(QDateTime::currentDateTimeUtc(), utcOffsetSeconds(offsetOfItem(cb_timezone->itemText(zone))));
    // The flag is raised around the two fills so the change handlers keep the lacking flags that
    // these calls set.
    m_showingRecord = true;
    show_record_date(dte_start_validity, p.startValidity, now, m_startLacking);
    show_record_date(dte_end_validity, p.endValidity, dte_start_validity->dateTime().addMonths(1), m_endLacking);
    m_showingRecord = false;
    cb_timezone->setCurrentIndex(zone);

    cb_video_watermark->setChecked(p.pictureWatermark);
    // The label is made once, and only for a record, showing the record's video state in place of
    // the hidden checkbox.
    if (kdm_record && !m_videoMarkLabel) {
        m_videoMarkLabel =
            new QLabel(p.pictureWatermark ? QStringLiteral("Video Enabled") : QStringLiteral("Video Disabled"), this);
        horizontalLayout->insertWidget(1, m_videoMarkLabel);
    }
    cb_audio_watermark_combo->setCurrentIndex(p.audioWatermark);
    if (p.standard != 0) {
        cb_cert_standard->setCurrentIndex(kSmpteIndex);
        // Any nonzero selection is shown as item 1.
        cb_cert_smpte_selection->setCurrentIndex(p.smpteCertSelection != 0 ? 1 : 0);
    } else {
        cb_cert_standard->setCurrentIndex(kInteropIndex);
    }
    // The kept values are taken after every list change above, because those changes' signals
    // would otherwise clear them again.
    m_keptStandard = beyondList(p.standard, cb_cert_standard);
    m_keptAudio = beyondList(p.audioWatermark, cb_audio_watermark_combo);
    m_keptSmpteSelection = beyondList(p.smpteCertSelection, cb_cert_smpte_selection);
    // The window is judged again also when the fields kept their dates.
    judgeWindow();
}

void DlgKdmMngrProperties::show_record_date(QDateTimeEdit *edit, const QDateTime &date, const QDateTime &standIn,
                                            bool &lacking)
{
    lacking = !date.isValid();
    edit->setDateTime(clockTime(lacking ? standIn : date));
}

void DlgKdmMngrProperties::on_pbClose_clicked()
{
    QString name = le_kdm_name->text();
    if (!name.endsWith(QLatin1String(kXml)))
        name += QLatin1String(kXml);
    // Without a record, or with the same name once ".xml" is added, the page simply closes.
    if (!kdm_record || name == kdm_record->kdmName) {
        reject();
        return;
    }
    // The default button is "No"; "Yes" accepts, and the manager then carries out the rename.
    const int answer = Dialogs::ask(this, QMessageBox::Question, QLatin1String(kApplicationName),
                                    QStringLiteral("Kdm name %1 has been changed to %2. Do you wish to apply ?")
                                        .arg(shownText(kdm_record->kdmName), shownText(name)),
                                    {QStringLiteral("&Yes"), QStringLiteral("&No")}, 1);
    if (answer == 0)
        accept();
    else
        reject();
}

// Embedded in a window the page is no dialog of its own: Escape is left to
// the window instead of hiding the page.
void DlgKdmMngrProperties::keyPressEvent(QKeyEvent *event)
{
    if (!isWindow() && event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DlgKdmMngrProperties::on_pbApply_clicked()
{
    // Accepts at once; the manager reads the name field afterwards.
    accept();
}
