/*
 * Drives one LUT tab. The offset, gamma and gain sliders index LutValueTable entries, and their
 * spin boxes mirror those entries. Each change recomputes this tab's MyPlot curve, writes the
 * values into the shared colour record through storeToFilter, then emits updated_filter. m_echo
 * marks changes the class makes itself so that the slider slots do nothing; the held flags defer
 * updated_filter while a slider is dragged. In file mode the curve comes from a CSV LUT read by
 * readLutFile instead.
 */
#include "filters/formcustomlust.h"

#include "app/base/dialogs.h"
#include "filters/csv_lut.h"
#include "filters/lut_value_table.h"
#include "filters/myplot.h"

#include <QEvent>
#include <QFileInfo>

namespace {

const int kTwelveBitIndex = 1;
const int kTwelveBits = 12;
const int kSixteenBits = 16;
const char *const kBoxTitle = "Lumora Editor";

// Index 1 of the entry-type box means 12 bits; any other index, including -1 for an empty box,
// means 16.
int bitDepthOfIndex(int index)
{
    return index == kTwelveBitIndex ? kTwelveBits : kSixteenBits;
}

} // namespace

FormCustomLust::FormCustomLust(int channel, MyPlot *plot, s_filter_color *filter, QWidget *parent)
    : QWidget(parent),
      m_filter(filter),
      m_plot(plot),
      m_channel(channel)
{
    setupUi(this);
    setAttribute(Qt::WA_MacSmallSize);
    // m_echo keeps the slider slots from storing and emitting while the defaults are set. The
    // curve is then drawn and stored once, so `filter` must already point at a record.
    m_echo = true;
    dsbOffset->setValue(0.0);
    dsbGamma->setValue(2.22);
    dsbGain->setValue(1.0);
    slider_offset->setValue(LutValueTable::offset().defaultPosition());
    slider_gamma->setValue(LutValueTable::gamma().defaultPosition());
    slider_gain->setValue(LutValueTable::gain().defaultPosition());
    m_echo = false;
    recomputeCurve();
    m_plot->replot();
    storeToFilter();
}

FormCustomLust::~FormCustomLust() = default;

int FormCustomLust::firstTarget() const
{
    // Example: channel 0 writes record channels 0 to 2; channel 2 (G) writes channel 1 only.
    return m_channel == COMMON_CHANNEL ? 0 : m_channel - 1;
}

int FormCustomLust::lastTarget() const
{
    return m_channel == COMMON_CHANNEL ? s_filter_color::CHANNELS - 1 : m_channel - 1;
}

int FormCustomLust::selectedBitDepth() const
{
    return bitDepthOfIndex(cbBLutEntryType->currentIndex());
}

void FormCustomLust::recomputeCurve()
{
    m_plot->setCurveParams(m_channel, LutValueTable::offset().at(slider_offset->value()),
                           LutValueTable::gamma().at(slider_gamma->value()),
                           LutValueTable::gain().at(slider_gain->value()));
}

void FormCustomLust::loadCsvLut(const QString &path, int bitDepth, QString *error)
{
    // `error` must be non-null. It is emptied first, so both success and an empty path leave it
    // empty.
    error->clear();
    if (path.isEmpty()) {
        leLUTFile->clear();
        return;
    }
    const CsvLut lut = readLutFile(path, bitDepth);
    if (lut.status == CsvLutStatus::Ok) {
        showLut(path, lut.points);
        return;
    }
    *error = csvLutError(lut, path);
    // No curve stands for a LUT that is not there. A file that is missing
    // or that cannot be opened here (its user may not read it or not reach
    // it, it is too large, its read fails) stays named, so that the job
    // still says which file it needs; OK takes it once it reads as a LUT
    // (colorFilterLutProblems). One that reads as no LUT, or whose name is no
    // CSV file's, is not taken.
    m_plot->setCurveData(m_channel, QVector<double>());
    m_plot->replot();
    const bool kept = lut.status == CsvLutStatus::Missing || lut.status == CsvLutStatus::CannotOpen;
    leLUTFile->setText(kept ? path : QString());
}

void FormCustomLust::showLut(const QString &path, const QVector<double> &points)
{
    m_plot->setCurveData(m_channel, points);
    m_plot->replot();
    leLUTFile->setText(path);
}

void FormCustomLust::setSliderValue(QSlider *slider, QDoubleSpinBox *box, const LutValueTable &table, double value)
{
    // Example: gain 1.005 lies between 1.00 and 1.01, so the slider goes to position 70 and the
    // box shows 1.00.
    const int position = table.tablePosition(value);
    m_echo = true;
    slider->setValue(position);
    box->setValue(table.at(position));
    m_echo = false;
}

void FormCustomLust::setGain(double value)
{
    setSliderValue(slider_gain, dsbGain, LutValueTable::gain(), value);
}

void FormCustomLust::setGamma(double value)
{
    setSliderValue(slider_gamma, dsbGamma, LutValueTable::gamma(), value);
}

void FormCustomLust::setOffset(double value)
{
    setSliderValue(slider_offset, dsbOffset, LutValueTable::offset(), value);
}

void FormCustomLust::storeToFilter()
{
    // Bit depth and slider values are stored even in file mode, and csv_file is not touched; in
    // this class only on_tbBrowse_clicked writes it.
    const bool useFile = rbBUseLutFile->isChecked();
    for (int c = firstTarget(); c <= lastTarget(); ++c) {
        s_filter_color_lut &lut = m_filter->lut[c];
        lut.use_file = useFile;
        lut.bit_depth = selectedBitDepth();
        lut.gain = LutValueTable::gain().at(slider_gain->value());
        lut.gamma = LutValueTable::gamma().at(slider_gamma->value());
        lut.offset = LutValueTable::offset().at(slider_offset->value());
    }
    gbBUseLutFile->setVisible(useFile);
    gbBNotUseLutFile->setVisible(!useFile);
    tbBrowse->setEnabled(useFile);
    leLUTFile->setEnabled(useFile);
    cbBLutEntryType->setEnabled(useFile);
    slider_offset->setEnabled(!useFile);
    slider_gamma->setEnabled(!useFile);
    slider_gain->setEnabled(!useFile);
}

void FormCustomLust::updatePlot()
{
    if (m_echo)
        return;
    recomputeCurve();
    m_plot->replot();
    storeToFilter();
}

void FormCustomLust::setFilter(s_filter_color *filter)
{
    // The tab's current controls are written into the new record, replacing its values for this
    // tab's channels. To show the record's own values, set the sliders first with setGain,
    // setGamma and setOffset.
    m_filter = filter;
    recomputeCurve();
    m_plot->replot();
    storeToFilter();
}

void FormCustomLust::setLutBitDepth(int bitDepth)
{
    // 12 selects index 1 and every other depth index 0. A changed index runs
    // on_cbBLutEntryType_currentIndexChanged, which rereads the file and emits updated_filter.
    cbBLutEntryType->setCurrentIndex(bitDepth == kTwelveBits ? kTwelveBitIndex : 0);
}

void FormCustomLust::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
}

// --- sliders and spin boxes ---------------------------------------------------

void FormCustomLust::sliderMoved(QSlider *slider, QDoubleSpinBox *box, const LutValueTable &table, bool held)
{
    // Moves this class makes under m_echo stop here; moves from the user, the reset buttons and
    // spinBoxEdited go on.
    if (m_echo)
        return;
    m_echo = true;
    box->setValue(table.at(slider->value()));
    m_echo = false;
    recomputeCurve();
    m_plot->replot();
    storeToFilter();
    // While the slider is held the release reports the change once.
    if (!held)
        emit updated_filter();
}

void FormCustomLust::sliderReleased(QSlider *slider, QDoubleSpinBox *box, const LutValueTable &table, bool &held)
{
    // There is no m_echo check here. A release always snaps the box to the slider's entry, then
    // stores and emits, even if the drag ended where it began.
    m_echo = true;
    box->setValue(table.at(slider->value()));
    m_echo = false;
    held = false;
    recomputeCurve();
    m_plot->replot();
    storeToFilter();
    emit updated_filter();
}

void FormCustomLust::spinBoxEdited(QSlider *slider, QDoubleSpinBox *box, const LutValueTable &table)
{
    if (m_echo)
        return;
    // Example: typing 1.004 for gain gives position 71 (1.01). From position 70 the slider moves,
    // and sliderMoved snaps the box, redraws, stores and emits; at 71 already, only the box is
    // snapped to 1.01.
    const int position = table.spinBoxPosition(box->value());
    if (position != slider->value()) {
        slider->setValue(position); // its change slot does the rest
        return;
    }
    if (box->value() != table.at(position)) {
        m_echo = true;
        box->setValue(table.at(position));
        m_echo = false;
    }
}

void FormCustomLust::on_slider_gain_valueChanged(int)
{
    // The position argument is unused because sliderMoved reads the slider. The held flag is
    // passed by value, so it stays set until the release clears it.
    sliderMoved(slider_gain, dsbGain, LutValueTable::gain(), m_gainHeld);
}

void FormCustomLust::on_slider_gamma_valueChanged(int)
{
    sliderMoved(slider_gamma, dsbGamma, LutValueTable::gamma(), m_gammaHeld);
}

void FormCustomLust::on_slider_offset_valueChanged(int)
{
    sliderMoved(slider_offset, dsbOffset, LutValueTable::offset(), m_offsetHeld);
}

void FormCustomLust::on_slider_gain_sliderPressed()
{
    // Set on press and cleared by sliderReleased; in between, sliderMoved does not emit.
    m_gainHeld = true;
}

void FormCustomLust::on_slider_gamma_sliderPressed()
{
    m_gammaHeld = true;
}

void FormCustomLust::on_slider_offset_sliderPressed()
{
    m_offsetHeld = true;
}

void FormCustomLust::on_slider_gain_sliderReleased()
{
    sliderReleased(slider_gain, dsbGain, LutValueTable::gain(), m_gainHeld);
}

void FormCustomLust::on_slider_gamma_sliderReleased()
{
    sliderReleased(slider_gamma, dsbGamma, LutValueTable::gamma(), m_gammaHeld);
}

void FormCustomLust::on_slider_offset_sliderReleased()
{
    sliderReleased(slider_offset, dsbOffset, LutValueTable::offset(), m_offsetHeld);
}

void FormCustomLust::on_dsbGain_editingFinished()
{
    spinBoxEdited(slider_gain, dsbGain, LutValueTable::gain());
}

void FormCustomLust::on_dsbGamma_editingFinished()
{
    spinBoxEdited(slider_gamma, dsbGamma, LutValueTable::gamma());
}

void FormCustomLust::on_dsbOffset_editingFinished()
{
    spinBoxEdited(slider_offset, dsbOffset, LutValueTable::offset());
}

void FormCustomLust::on_tbResetGain_clicked()
{
    // Goes through valueChanged like a user move, so it redraws, stores and emits. A slider
    // already at its default emits nothing, and nothing happens.
    slider_gain->setValue(LutValueTable::gain().defaultPosition());
}

void FormCustomLust::on_tbResetGamma_clicked()
{
    slider_gamma->setValue(LutValueTable::gamma().defaultPosition());
}

void FormCustomLust::on_tbResetOffset_clicked()
{
    slider_offset->setValue(LutValueTable::offset().defaultPosition());
}

// --- LUT file -------------------------------------------------------------------

void FormCustomLust::on_rbBUseLutFile_clicked()
{
    // The file named in the field is reread at the current depth. A failure shows only as an empty
    // curve and possibly an emptied field, with no dialog.
    if (rbBUseLutFile->isChecked()) {
        QString ignored;
        loadCsvLut(leLUTFile->text(), selectedBitDepth(), &ignored);
    }
    storeToFilter();
    emit updated_filter();
}

void FormCustomLust::on_rbBNotUseLutFile_clicked()
{
    if (!rbBNotUseLutFile->isChecked())
        return;
    // The release stores the curve and reports the change.
    on_slider_offset_sliderReleased();
}

void FormCustomLust::on_cbBLutEntryType_currentIndexChanged(int index)
{
    QString ignored;
    // Rereading at the new depth can fail and empty the field, while the record's csv_file keeps
    // its path.
    loadCsvLut(leLUTFile->text(), bitDepthOfIndex(index), &ignored);
    storeToFilter();
    emit updated_filter();
}

void FormCustomLust::on_tbBrowse_clicked()
{
    // The dialog starts in the folder of the path stored for the first target channel, not of the
    // field's text; with no stored path it gets an empty folder.
    const QString current = m_filter->lut[firstTarget()].csv_file;
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).path();
    const QString path = Dialogs::getOpenFileName(this, QStringLiteral("Select a LUT file"), folder,
                                                  QStringLiteral("csv LUT file (*.csv)"));
    // A cancelled dialog leaves the file and the record as they were; so
    // does a file that cannot be used: the file shown before, and its curve,
    // stay.
    if (path.isEmpty())
        return;
    const CsvLut lut = readLutFile(path, selectedBitDepth());
    if (lut.status != CsvLutStatus::Ok) {
        Dialogs::critical(this, QLatin1String(kBoxTitle), csvLutError(lut, path));
        return;
    }
    showLut(path, lut.points);
    // Only a file that read successfully is stored, and it goes into every channel this tab
    // writes.
    for (int c = firstTarget(); c <= lastTarget(); ++c)
        m_filter->lut[c].csv_file = path;
    storeToFilter();
    emit updated_filter();
}
