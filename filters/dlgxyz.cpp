/*
 * Drives the colour-conversion filter page: conversion type, LUT mode (default, custom curves or
 * 3D LUT file), common or per-channel curves, and an optional custom 3x3 matrix. The working
 * record m_working is shared with the four curve tabs, which receive its address and write into
 * it. getFilter reads the controls into a record, setFilter fills the controls from one under
 * m_loading, and refresh re-reads the controls into m_working, adjusts the visible parts and saves
 * settings. Each user slot ends in refreshAndNotify, which refreshes before it emits
 * updated_filter, and does nothing while m_loading is set.
 */
#include "filters/dlgxyz.h"

#include "app/base/dialogs.h"
#include "filters/formcustomlust.h"
#include "filters/lut_value_table.h"

#include <QEvent>
#include <QFileInfo>
#include <QIcon>

namespace {

// Index of the 16-bit choice in a tab's entry-type box; getFilter reads any other index as 12
// bits, and fillTab shows non-16-bit depths as index 1.
const int kSixteenBitIndex = 0;
const int kSixteenBits = 16;
const int kTwelveBits = 12;

// Index 0 is the common RGB tab and 1 to 3 are the R, G and B tabs, the same order as m_tabs and
// the plot's curves.
const char *const kTabTexts[DlgXYZ::TABS] = {"RGB", "R", "G", "B"};
const char *const kTabIcons[DlgXYZ::TABS] = {":/images/chart.png", ":/images/ball_red.png", ":/images/ball_green.png",
                                             ":/images/ball_blue.png"};

// The reset matrices of the matrix button, by conversion type.
const double kResetRgbToXyz[3][3] = {
    {0.412453, 0.357580, 0.180423}, {0.212671, 0.715160, 0.072169}, {0.019334, 0.119193, 0.950227}};
const double kResetP3ToXyz[3][3] = {{0.4451698156, 0.2771344092, 0.1722826698},
                                    {0.2094916779, 0.7215952542, 0.0689130679},
                                    {0.0, 0.0470605601, 0.9073553944}};
const double kResetXyzToRgb[3][3] = {{3.2405, -1.5371, -0.4985}, {-0.9693, 1.876, 0.0416}, {0.0556, -0.204, 1.0572}};

// The XYZ'-to-RGB conversion works with one LUT for R, G and B.
bool forcesCommonLut(int convType)
{
    // Judged by exclusion: any conversion type other than the two to-XYZ types forces the common
    // LUT.
    return convType != s_filter_color::CONV_RGB_TO_XYZ && convType != s_filter_color::CONV_P3_TO_XYZ;
}

} // namespace

bool usesCommonLut(const s_filter_color &filter)
{
    // True when the record asks for one LUT itself or its conversion type forces one.
    return filter.common_rgb_lut || forcesCommonLut(filter.color_conv_type);
}

DlgXYZ::DlgXYZ(QWidget *parent, const QString &name, const QString &title) : DlgFilter(parent, name)
{
    m_working.enabled = false;
    setupUi(this);
    setAttribute(Qt::WA_MacSmallSize);
    m_title = title;
    // Initialised before the tabs are created, since each tab keeps this record's address.
    m_working.init(s_filter_color::CONV_RGB_TO_XYZ);

    tabWidget->removeTab(0); // the form's placeholder page
    for (int i = 0; i < TABS; ++i) {
        m_tabs[i] = new FormCustomLust(i, plot, &m_working, tabWidget);
        tabWidget->insertTab(i, m_tabs[i], QString());
        connect(m_tabs[i], &FormCustomLust::updated_filter, this, &DlgXYZ::myon_plot_filter_updated);
    }
    for (int i = 0; i < TABS; ++i) {
        tabWidget->setTabText(i, QLatin1String(kTabTexts[i]));
        tabWidget->setTabIcon(i, QIcon(QLatin1String(kTabIcons[i])));
    }

    // Loaded before the first refresh, because refresh ends by saving settings.
    loadSettings();
    refresh();
}

// removeTab does not delete pages, and showTabs keeps some tabs out of the widget, so all four are
// removed and then deleted here.
DlgXYZ::~DlgXYZ()
{
    while (tabWidget->count() > 0)
        tabWidget->removeTab(0);
    for (FormCustomLust *&tab : m_tabs) {
        delete tab;
        tab = nullptr;
    }
}

// Row and column must each be 0 to 2; nothing checks them.
QDoubleSpinBox *DlgXYZ::matrixCell(int row, int column) const
{
    QDoubleSpinBox *const cells[3][3] = {{dsb00, dsb01, dsb02}, {dsb10, dsb11, dsb12}, {dsb20, dsb21, dsb22}};
    return cells[row][column];
}

// RGB-to-XYZ and P3-to-XYZ have their own matrices; every other type falls to the XYZ-to-RGB one.
void DlgXYZ::showResetMatrix(int convType)
{
    const double(*reset)[3] = convType == s_filter_color::CONV_RGB_TO_XYZ  ? kResetRgbToXyz
                              : convType == s_filter_color::CONV_P3_TO_XYZ ? kResetP3ToXyz
                                                                           : kResetXyzToRgb;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrixCell(r, c)->setValue(reset[r][c]);
}

// With common_rgb_lut set, every channel copies tab 0; otherwise channel c reads tab c+1. Outside
// custom mode each channel gets gain 1, offset 0, gamma 1 and 16 bits, plus the 3D file path in 3D
// mode.
void DlgXYZ::getFilter(s_filter_color *out, LutReads *reads)
{
    out->lut_type = rbUseCustomLUT->isChecked() ? s_filter_color::LUT_CUSTOM
                    : rbUse3DLUT->isChecked()   ? s_filter_color::LUT_3D
                                                : s_filter_color::LUT_DEFAULT;
    out->common_rgb_lut = rbSameLutForRgb->isChecked();
    out->color_conv_type = comboBox->currentIndex();

    for (int c = 0; c < s_filter_color::CHANNELS; ++c) {
        s_filter_color_lut &lut = out->lut[c];
        if (out->lut_type == s_filter_color::LUT_CUSTOM) {
            const FormCustomLust *tab = out->common_rgb_lut ? m_tabs[0] : m_tabs[c + 1];
            lut.use_file = tab->rbBUseLutFile->isChecked();
            lut.csv_file = tab->leLUTFile->text();
            lut.bit_depth = tab->cbBLutEntryType->currentIndex() == kSixteenBitIndex ? kSixteenBits : kTwelveBits;
            // Slider positions are indices into the LutValueTable arrays, not the values
            // themselves.
            lut.gain = LutValueTable::gain().at(tab->slider_gain->value());
            lut.offset = LutValueTable::offset().at(tab->slider_offset->value());
            lut.gamma = LutValueTable::gamma().at(tab->slider_gamma->value());
        } else {
            lut.csv_file = out->lut_type == s_filter_color::LUT_3D ? le3DLUTFile->text() : QString();
            lut.use_file = out->lut_type == s_filter_color::LUT_3D;
            lut.bit_depth = kSixteenBits;
            lut.offset = 0.0;
            lut.gamma = 1.0;
            lut.gain = 1.0;
        }
    }

    // Without a custom matrix, the record takes the matrix that init gives its conversion type,
    // not what the grid shows.
    out->custom_matrix = cbCustomMatrix->isChecked();
    if (out->custom_matrix) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out->matrix[r][c] = float(matrixCell(r, c)->value());
    } else {
        s_filter_color defaults;
        defaults.init(out->color_conv_type);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out->matrix[r][c] = defaults.matrix[r][c];
    }

    // A caller gets the verdict on the files as they are now, not as they
    // were at the last refresh.
    if (out != &m_working) {
        LutReads fresh;
        // A local LutReads stands in when the caller passes none; enabled is true only when no LUT
        // problem is found.
        out->enabled = colorFilterLutProblems(*out, reads ? reads : &fresh).isEmpty();
    }
}

// File controls are enabled with use_file and the sliders with its opposite. A file channel loads
// its curve, dropping the error text; a slider channel sets gain, offset and gamma, then replots.
void DlgXYZ::fillTab(FormCustomLust *tab, const s_filter_color_lut &lut)
{
    tab->rbBUseLutFile->setChecked(lut.use_file);
    tab->rbBNotUseLutFile->setChecked(!lut.use_file);
    tab->gbBUseLutFile->setVisible(lut.use_file);
    tab->gbBNotUseLutFile->setVisible(!lut.use_file);
    tab->leLUTFile->setEnabled(lut.use_file);
    tab->tbBrowse->setEnabled(lut.use_file);
    tab->cbBLutEntryType->setEnabled(lut.use_file);
    tab->slider_offset->setEnabled(!lut.use_file);
    tab->slider_gamma->setEnabled(!lut.use_file);
    tab->slider_gain->setEnabled(!lut.use_file);
    // The field and the entry type show the channel's own also while it uses
    // the sliders, so that nothing of an earlier record stays behind.
    tab->leLUTFile->setText(lut.csv_file);
    tab->cbBLutEntryType->setCurrentIndex(lut.bit_depth == kSixteenBits ? kSixteenBitIndex : 1);
    if (lut.use_file) {
        QString ignored;
        tab->loadCsvLut(lut.csv_file, lut.bit_depth, &ignored);
    } else {
        tab->setGain(lut.gain);
        tab->setOffset(lut.offset);
        tab->setGamma(lut.gamma);
        tab->updatePlot();
    }
}

// The working record's own reserved flag and reserved_int survive the copy of *in. Controls are
// filled from a snapshot under m_loading, and a single refresh follows.
void DlgXYZ::setFilter(const s_filter_color *in)
{
    m_loading = true;
    if (in != &m_working) {
        const bool reserved = m_working.reserved;
        int reservedInt[6];
        std::copy(std::begin(m_working.reserved_int), std::end(m_working.reserved_int), reservedInt);
        m_working = *in;
        m_working.reserved = reserved;
        std::copy(std::begin(reservedInt), std::end(reservedInt), m_working.reserved_int);
    }
    clampColorFilter(m_working);
    // The tabs write into the working record while they are filled.
    const s_filter_color source = m_working;

    comboBox->setCurrentIndex(source.color_conv_type);
    rbUseCustomLUT->setChecked(source.lut_type == s_filter_color::LUT_CUSTOM);
    rbUseDefault->setChecked(source.lut_type == s_filter_color::LUT_DEFAULT);
    rbUse3DLUT->setChecked(source.lut_type == s_filter_color::LUT_3D);
    gbCustomLut->setVisible(source.lut_type == s_filter_color::LUT_CUSTOM);
    rbSameLutForRgb->setChecked(source.common_rgb_lut);
    rbDiffLutForRgb->setChecked(!source.common_rgb_lut);

    // Only lut[0] is read for the 3D path, since getFilter writes the same path into every
    // channel.
    if (source.lut_type == s_filter_color::LUT_3D)
        le3DLUTFile->setText(source.lut[0].csv_file);

    if (source.lut_type == s_filter_color::LUT_CUSTOM) {
        // The common tab is the one shown and judged; it also serves when the
        // conversion type forces one LUT on a per-channel record.
        if (usesCommonLut(source)) {
            tabWidget->setCurrentIndex(0);
            fillTab(m_tabs[0], source.lut[0]);
        }
        // A common record that uses files also gives each channel tab its
        // own channel, so that switching to different LUTs starts from them.
        if (!source.common_rgb_lut || source.lut[0].use_file) {
            for (int c = 0; c < s_filter_color::CHANNELS; ++c)
                fillTab(m_tabs[c + 1], source.lut[c]);
        }
    }

    cbCustomMatrix->setChecked(source.custom_matrix);
    if (source.custom_matrix) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                matrixCell(r, c)->setValue(source.matrix[r][c]);
    } else {
        showResetMatrix(source.color_conv_type);
    }

    // Cleared first, because refresh returns at once while m_loading is set.
    m_loading = false;
    refresh();
}

// (0, 1) shows the common tab alone and (1, 3) the three channel tabs; removed tabs stay alive in
// m_tabs.
void DlgXYZ::showTabs(int first, int count)
{
    while (tabWidget->count() > 0)
        tabWidget->removeTab(0);
    for (int i = 0; i < count; ++i)
        tabWidget->insertTab(i, m_tabs[first + i], QIcon(QLatin1String(kTabIcons[first + i])),
                             QLatin1String(kTabTexts[first + i]));
}

void DlgXYZ::refresh()
{
    if (m_loading)
        return;
    getFilter(&m_working);

    const bool commonForced = forcesCommonLut(comboBox->currentIndex());
    // A forced type with Different checked switches to Same and starts over, so the record is
    // re-read with one LUT; the second pass stops here no more, since Same is now checked.
    if (commonForced && rbDiffLutForRgb->isChecked()) {
        rbSameLutForRgb->setChecked(true);
        refresh();
        return;
    }
    rbDiffLutForRgb->setVisible(!commonForced);
    rbUseCustomLUT->setText(commonForced ? tr("Use custom output LUT") : tr("Use custom input LUT"));

    const bool custom = rbUseCustomLUT->isChecked();
    const bool lut3d = rbUse3DLUT->isChecked();
    const bool same = rbSameLutForRgb->isChecked();
    // The type box is only editable when it offers more than one type.
    comboBox->setEnabled(comboBox->count() > 1);
    rbSameLutForRgb->setEnabled(custom);
    rbDiffLutForRgb->setEnabled(custom);
    tabWidget->setEnabled(custom);

    tabWidget->setVisible(!lut3d);
    plot->setVisible(!lut3d);
    le3DLUTFile->setVisible(lut3d);
    tbBrowse->setVisible(lut3d);

    // Example: Same checked with three tabs shown calls showTabs(0, 1); when the tab count already
    // matches, nothing is rebuilt.
    if (same && tabWidget->count() != 1)
        showTabs(0, 1);
    else if (!same && tabWidget->count() != 3)
        showTabs(1, 3);

    gbCustomMatrix->setEnabled(cbCustomMatrix->isChecked());
    gbCustomLut->setVisible(custom);
    cbCustomMatrix->setVisible(!lut3d);
    gbCustomMatrix->setVisible(cbCustomMatrix->isChecked() && !lut3d);

    // Curve 0 is the common curve and curves 1 to 3 the channels; only the set matching the choice
    // is drawn.
    plot->setCurveVisible(0, same);
    for (int curve = 1; curve < TABS; ++curve)
        plot->setCurveVisible(curve, !same);
    plot->replot();

    // Runs on every refresh past the loading guard, including the one that ends setFilter.
    saveSettings();
}

void DlgXYZ::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
}

// --- slots ----------------------------------------------------------------------

void DlgXYZ::refreshAndNotify()
{
    // m_working is brought up to date before the signal, so listeners see the current record.
    refresh();
    emit updated_filter(this, false);
}

// Each radio-button and check-box slot ignores clicks that arrive while the page fills its
// controls.
void DlgXYZ::on_rbUseDefault_clicked()
{
    if (!m_loading)
        refreshAndNotify();
}

void DlgXYZ::on_rbUseCustomLUT_clicked()
{
    if (!m_loading)
        refreshAndNotify();
}

void DlgXYZ::on_rbUse3DLUT_clicked()
{
    if (!m_loading)
        refreshAndNotify();
}

void DlgXYZ::on_rbSameLutForRgb_clicked()
{
    if (!m_loading)
        refreshAndNotify();
}

void DlgXYZ::on_rbDiffLutForRgb_clicked()
{
    if (!m_loading)
        refreshAndNotify();
}

void DlgXYZ::on_cbCustomMatrix_clicked()
{
    if (!m_loading)
        refreshAndNotify();
}

void DlgXYZ::matrixCellEdited(int row, int column)
{
    if (m_loading)
        return;
    // Compared as float because the record stores floats; finishing an edit without changing the
    // value causes no refresh or notification.
    if (float(matrixCell(row, column)->value()) != m_working.matrix[row][column])
        refreshAndNotify();
}

// One slot per spin box, each passing its own row and column.
void DlgXYZ::on_dsb00_editingFinished()
{
    matrixCellEdited(0, 0);
}
void DlgXYZ::on_dsb01_editingFinished()
{
    matrixCellEdited(0, 1);
}
void DlgXYZ::on_dsb02_editingFinished()
{
    matrixCellEdited(0, 2);
}
void DlgXYZ::on_dsb10_editingFinished()
{
    matrixCellEdited(1, 0);
}
void DlgXYZ::on_dsb11_editingFinished()
{
    matrixCellEdited(1, 1);
}
void DlgXYZ::on_dsb12_editingFinished()
{
    matrixCellEdited(1, 2);
}
void DlgXYZ::on_dsb20_editingFinished()
{
    matrixCellEdited(2, 0);
}
void DlgXYZ::on_dsb21_editingFinished()
{
    matrixCellEdited(2, 1);
}
void DlgXYZ::on_dsb22_editingFinished()
{
    matrixCellEdited(2, 2);
}

void DlgXYZ::on_tbResetMatrix_clicked()
{
    // Under the guard, so no slot acts on the reset values before the single refresh and
    // notification that follow.
    m_loading = true;
    showResetMatrix(comboBox->currentIndex());
    m_loading = false;
    refreshAndNotify();
}

void DlgXYZ::on_comboBox_currentIndexChanged(int)
{
    // A new conversion type resets the grid to that type's matrix, except while setFilter is
    // filling the box.
    if (!m_loading)
        on_tbResetMatrix_clicked();
}

void DlgXYZ::on_tbBrowse_clicked()
{
    // The dialog opens in the folder of channel 0's current path; with no path it gets an empty
    // folder.
    const QString current = m_working.lut[0].csv_file;
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).path();
    const QString path = Dialogs::getOpenFileName(this, QStringLiteral("Select a LUT file"), folder,
                                                  QStringLiteral("3dl LUT file (*.3dl)"));
    if (!path.isEmpty())
        le3DLUTFile->setText(path);
    // Runs even when the dialog was cancelled.
    refreshAndNotify();
}

// Reached through each tab's updated_filter signal.
void DlgXYZ::myon_plot_filter_updated()
{
    if (!m_loading)
        refreshAndNotify();
}
