// The colour-conversion editor: the main window's "Color" page. It edits one
// colour filter record: the conversion type, the default LUT, custom LUTs per
// channel (or one for all) or a 3D LUT file, and an optional 3x3 matrix, with
// a preview of the transfer curves. getFilter hands out the record with its
// verdict on validity. It remembers its state in "<Settings>/<title>.ini".
#ifndef FILTERS_DLGXYZ_H
#define FILTERS_DLGXYZ_H

#include "filters/csv_lut.h"
#include "filters/dlgfilter.h"
#include "filters/filter_color.h"
#include "ui_dlgxyz.h"

#include <QStringList>

class FormCustomLust;

class DlgXYZ : public DlgFilter, public Ui::DlgXYZ
{
    Q_OBJECT

public:
    enum { TABS = 4 };

    DlgXYZ(QWidget *parent, const QString &name, const QString &title);
    ~DlgXYZ() override;

    // The controls into `out`, with the verdict on validity in its enabled
    // flag; reserved members of `out` are kept. The CSV LUT files are read
    // afresh for the verdict, but those whose reads `reads` holds; the reads
    // made are added to it (one OK judges each file once).
    void getFilter(s_filter_color *out, LutReads *reads = nullptr);
    // A record into the controls (its enabled flag plays no part).
    void setFilter(const s_filter_color *in);
    // Controls' states, tabs, preview and settings file.
    void refresh();
    void loadSettings();
    void saveSettings();

    // "<Settings folder>/<title>.ini".
    QString settingsFile() const;
    // The settings file of the page titled `title`, which the page reads and
    // writes as it is built.
    static QString settingsFileOf(const QString &title);

signals:
    void updated_filter(QWidget *filter, bool flag);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_rbUseDefault_clicked();
    void on_rbUseCustomLUT_clicked();
    void on_rbUse3DLUT_clicked();
    void on_rbSameLutForRgb_clicked();
    void on_rbDiffLutForRgb_clicked();
    void on_cbCustomMatrix_clicked();
    void on_dsb00_editingFinished();
    void on_dsb01_editingFinished();
    void on_dsb02_editingFinished();
    void on_dsb10_editingFinished();
    void on_dsb11_editingFinished();
    void on_dsb12_editingFinished();
    void on_dsb20_editingFinished();
    void on_dsb21_editingFinished();
    void on_dsb22_editingFinished();
    void on_tbResetMatrix_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void on_tbBrowse_clicked();
    void myon_plot_filter_updated();

private:
    void refreshAndNotify();
    void matrixCellEdited(int row, int column);
    QDoubleSpinBox *matrixCell(int row, int column) const;
    // The reset matrix of a conversion type into the nine spin boxes.
    void showResetMatrix(int convType);
    void fillTab(FormCustomLust *tab, const s_filter_color_lut &lut);
    void showTabs(int first, int count);

    s_filter_color m_working;
    FormCustomLust *m_tabs[TABS] = {};
    QString m_title;
    // Set when the settings file holds another version: the next save
    // replaces the whole file.
    bool m_replaceSettings = false;
};

// Values that enter the editor from a task or its settings file, brought
// into the ranges the controls can show: conversion type 0 to 2, an unknown
// LUT type the default LUT, bit depth 12 or 16.
void clampColorFilter(s_filter_color &filter);

// Whether the editor works with one LUT for R, G and B on this record: the
// record asks for it, or its conversion type allows no other.
bool usesCommonLut(const s_filter_color &filter);

// The editor's rule, the same for its verdict (getFilter), for a job's start
// and for OK: a filter is valid unless LUT files are in use (the custom LUTs
// or a 3D LUT) and a file the editor uses for a channel is not chosen, or is
// a CSV file that does not read as a LUT the way the LUT tab reads it
// (readLutFile), or is a 3D LUT file that cannot be used (lutFileState). A
// CSV file is judged by its read in `alreadyRead` where that holds one of its
// path at its bit depth (what an earlier judgement of the same OK read), else
// it is read here, each file once. What is wrong, one line a file, naming the
// place on the page and the file: "LUT file of the RGB tab: /luts/look.csv
// cannot be found."; empty for a valid filter. The record is judged as the
// editor takes it in (clampColorFilter).
QStringList colorFilterLutProblems(const s_filter_color &filter, const LutReads &alreadyRead = LutReads());
// The same, judging by the reads in `reads` and adding those it makes.
QStringList colorFilterLutProblems(const s_filter_color &filter, LutReads *reads);

#endif
