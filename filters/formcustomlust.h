// One LUT tab of the colour-conversion editor: the transfer curve of one
// channel, from a CSV LUT file or from offset, gamma and gain sliders, drawn
// in the editor's preview and written into the editor's colour record.
// Channel 0 is the common "RGB" tab (all three channels, curve 0); channels
// 1 to 3 are "R", "G" and "B" (curves 1 to 3).
#ifndef FILTERS_FORMCUSTOMLUST_H
#define FILTERS_FORMCUSTOMLUST_H

#include "filters/filter_color.h"
#include "ui_formcustomlust.h"

#include <QWidget>

class MyPlot;
class QSlider;
class QDoubleSpinBox;
class LutValueTable;

class FormCustomLust : public QWidget, public Ui::FormCustomLust
{
    Q_OBJECT

public:
    enum { COMMON_CHANNEL = 0 };

    FormCustomLust(int channel, MyPlot *plot, s_filter_color *filter, QWidget *parent);
    ~FormCustomLust() override;

    // Reads a CSV LUT file into this tab's curve and its file field. A file
    // that cannot be used leaves no curve, and its text in `error`; the
    // field then keeps a path whose file is missing and is emptied for any
    // other failure. An empty path empties the field only.
    void loadCsvLut(const QString &path, int bitDepth, QString *error);

    // Put a value on a slider and its spin box (the table entry at or below
    // it); no redraw, no store, no signal.
    void setGain(double value);
    void setGamma(double value);
    void setOffset(double value);

    // The tab's state into the record (the file path excepted) and the
    // enabled and visible states of its controls.
    void storeToFilter();
    // The curve from the sliders, redrawn and stored.
    void updatePlot();
    void setFilter(s_filter_color *filter);
    void setLutBitDepth(int bitDepth);

signals:
    void updated_filter();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_slider_gain_valueChanged(int position);
    void on_slider_gamma_valueChanged(int position);
    void on_slider_offset_valueChanged(int position);
    void on_slider_gain_sliderPressed();
    void on_slider_gamma_sliderPressed();
    void on_slider_offset_sliderPressed();
    void on_slider_gain_sliderReleased();
    void on_slider_gamma_sliderReleased();
    void on_slider_offset_sliderReleased();
    void on_dsbGain_editingFinished();
    void on_dsbGamma_editingFinished();
    void on_dsbOffset_editingFinished();
    void on_tbResetGain_clicked();
    void on_tbResetGamma_clicked();
    void on_tbResetOffset_clicked();
    void on_rbBUseLutFile_clicked();
    void on_rbBNotUseLutFile_clicked();
    void on_cbBLutEntryType_currentIndexChanged(int index);
    void on_tbBrowse_clicked();

private:
    void setSliderValue(QSlider *slider, QDoubleSpinBox *box, const LutValueTable &table, double value);
    void sliderMoved(QSlider *slider, QDoubleSpinBox *box, const LutValueTable &table, bool held);
    void sliderReleased(QSlider *slider, QDoubleSpinBox *box, const LutValueTable &table, bool &held);
    void spinBoxEdited(QSlider *slider, QDoubleSpinBox *box, const LutValueTable &table);
    void recomputeCurve();
    // A LUT read from `path` as this tab's curve, the path in its field.
    void showLut(const QString &path, const QVector<double> &points);
    int selectedBitDepth() const;
    // Channels of the record that this tab writes: all three for the common
    // tab, else its own.
    int firstTarget() const;
    int lastTarget() const;

    s_filter_color *m_filter;
    MyPlot *m_plot;
    int m_channel;
    bool m_gammaHeld = false;
    bool m_offsetHeld = false;
    bool m_gainHeld = false;
    bool m_echo = false;
};

#endif
