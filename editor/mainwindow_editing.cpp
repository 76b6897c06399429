// The main window's editing logic: task into form, form into task, which
// controls are shown and enabled, and the field slots.
#include "editor/mainwindow.h"
#include "profiles/codec_names.h"
#include "ui_mainwindow.h"

#include "app/base/file_utils.h"
#include "editor/task.h"
#include "filters/dlgxyz.h"
#include "profiles/profile.h"

#include <QIcon>

namespace {

struct Size {
    int width;
    int height;
};
// Forced resolutions 1..8 of the resolution list.
const Size kPresets[] = {{1920, 1080}, {1998, 1080}, {2048, 858},  {2048, 1080},
                         {3840, 2160}, {3996, 2160}, {4096, 1716}, {4096, 2160}};

struct AudioConfig {
    const char *name;
    const char *channels;
};
const AudioConfig kSmpteAudioConfigs[] = {
    {"Config 1", "L, R, C, LFE, Ls, Rs, HI, VI-N"},
    {"Config 2", "L, R, C, LFE, Ls, Rs, Cs, Unused, HI, VI-N"},
    {"Config 3", "L, R, C, LFE, Ls, Rs, Lc, Rc, HI, VI-N"},
    {"Config 4", "No mapping"},
    {"Config 5", "L, R, C, LFE, Ls, Rs, Rls, Rrs, HI, VI-N"},
    {"Config D1", "L, R, C, LFE, Ls, Rs, HI, VI-N, D-BOX primary, D-BOX secondary"},
    {"Config D2", "L, R, C, LFE, Ls, Rs, Cs, Unused, HI, VI-N, D-BOX primary, D-BOX secondary"},
    {"Config D3", "L, R, C, LFE, Ls, Rs, Lc, Rc, HI, VI-N, D-BOX primary, D-BOX secondary"},
    {"Config D5", "L, R, C, LFE, Ls, Rs, Lrs, Rrs, HI, VI-N, D-BOX primary, D-BOX secondary"},
};

bool isInteropOnly(const QString &codec)
{
    return codec == kCodecMpeg2Dcinema || codec == kCodecH264Dcinema || codec == kCodecVc1Dcinema;
}

void setRowVisible(std::initializer_list<QWidget *> row, bool visible)
{
    for (QWidget *w : row)
        w->setVisible(visible);
}

void setRowEnabled(std::initializer_list<QWidget *> row, bool enabled)
{
    for (QWidget *w : row)
        w->setEnabled(enabled);
}

} // namespace

QLineEdit *MainWindow::timedTextEdit(int slot) const
{
    QLineEdit *const edits[] = {ui->leSubtitle,  ui->leCaption,   ui->leCaption_2, ui->leCaption_3,
                                ui->leCaption_4, ui->leCaption_5, ui->leCaption_6};
    return slot >= 0 && slot < CTask::TimedTextSlots ? edits[slot] : nullptr;
}

bool MainWindow::showTask()
{
    // The flag makes every guarded field slot return at once while the setters below fire their
    // signals, so loading the task cannot reset fields it has not reached yet; the last steps run
    // with it cleared.
    updating = true;
    const CProfile *p = task->profile.get();

    ui->cbDefaultCplTitle->setChecked(task->cplTitle.isEmpty());
    ui->leCplTitle->setText(task->cplTitle);
    ui->leCreator->setText(task->creator);
    ui->leIssuer->setText(task->issuer);
    ui->leAnnotationText->setText(task->annotationText);

    // Packaging 2 is the value collectSettings derives for the Brondo MPEG2 and HVN uncompressed
    // codecs, so it is not written into the combo, which keeps its current item.
    if (p->mxf_packaging_format != 2)
        ui->cbMXFpackaging->setCurrentIndex(p->mxf_packaging_format);
    selectComboItem(ui->cbDefaultMxfCategory, p->mxf_default_category);
    ui->cbEncryp->setChecked(p->mxf_encrypt_content);
    // The audio list depends on packaging (one ISDCF item for 0, nine SMPTE items otherwise), so
    // it is filled before the stored index is selected.
    fillAudioConfigs(p->mxf_packaging_format);
    ui->cbMXFAudioConfig->setCurrentIndex(p->mxf_default_audio_config);

    selectComboItem(ui->cbFormat, p->video_codec);
    // Ranges are set before values, so the stored bitrates are clamped to the codec's range rather
    // than the previous one.
    setBitrateLimits(p->video_codec, p->sd_bitrate, p->hd_bitrate);

    // Chroma is stored as 1 or 2 (collectSettings writes 1 for the first item, 2 otherwise), so
    // chroma 2 selects index 1.
    ui->cbChroma->setCurrentIndex(p->chroma - 1);
    selectComboItem(ui->cbGop, p->gop);
    ui->cbEncode->setCurrentIndex(p->rule);
    ui->cb10bits->setCurrentIndex(p->ten_bits_support ? 1 : 0);
    ui->cbConvertToInterlace->setChecked(p->convert_prog_to_interlaced);
    ui->cbAdaptiveEncoding->setChecked(p->adaptive_encoding);

    // Inverse of the mapping in collectSettings: 2, 6 and 16 tracks select items 1 to 3; any other
    // count, 0 included, selects item 0 and is collected back as 0.
    switch (p->resample_to_nb_tracks) {
    case 2: ui->cbResampleAudioTracks->setCurrentIndex(1); break;
    case 6: ui->cbResampleAudioTracks->setCurrentIndex(2); break;
    case 16: ui->cbResampleAudioTracks->setCurrentIndex(3); break;
    default: ui->cbResampleAudioTracks->setCurrentIndex(0); break;
    }

    ui->cbStereoscopic->setChecked(p->stereoscopic);
    ui->cb3DMode->setCurrentIndex(p->brondo_mode);
    ui->cbForceResolutionMode->setCurrentIndex(p->force_resolution);
    selectComboItem(ui->cbFps, p->frame_rate);
    ui->sbWidth->setValue(p->user_defined_resize_width);
    ui->sbHeight->setValue(p->user_defined_resize_height);

    // Tabs are cleared here and rebuilt by updateFilterTabs at the end, once the colour filter has
    // been shown.
    while (ui->tabWidget->count() > 0)
        ui->tabWidget->removeTab(0);
    ui->cbColorFilter->setChecked(p->color_enabled);
    if (p->color_enabled)
        showColorFilter();

    // Each occupied slot sets the subtitle/caption choice, so the last occupied slot decides it: a
    // subtitle in slot 0 and a caption in slot 2 leave the combo on Caption.
    for (int slot = 0; slot < CTask::TimedTextSlots; ++slot) {
        const s_timed_text_struct *entry = task->timedText[slot].get();
        if (!entry)
            continue;
        ui->cbTimedText->setCurrentIndex(entry->type == QLatin1String("Caption") ? 1 : 0);
        timedTextEdit(slot)->setText(entry->file);
    }

    // The certificate page is moved only when its folder differs from the task's.
    if (certDbFolder() != task->serverCertDir)
        setCertDbFolder(task->serverCertDir);
    showKdmRecipients();

    updating = false;
    updateFilterTabs(nullptr);
    updateControls();
    return true;
}

// A fresh LutReads means every colour filter LUT file is judged anew, sharing no reads with any
// other call.
void MainWindow::collectSettings()
{
    LutReads fresh;
    collectSettings(fresh);
}

// Writes the form back into the task and its profile; unlike showTask it reads only widgets and
// never changes the form.
void MainWindow::collectSettings(LutReads &lutReads)
{
    CProfile *p = task->profile.get();
    const QString codec = ui->cbFormat->currentText();

    task->cplTitle = ui->cbDefaultCplTitle->isChecked() ? QString() : ui->leCplTitle->text();
    task->creator = ui->leCreator->text();
    task->issuer = ui->leIssuer->text();
    task->annotationText = ui->leAnnotationText->text();

    // The codec and frame rate judged here are the form's current ones.
    p->mxf_packaging_format =
        (codec == kCodecMpeg2Brondo || codec == kCodecUncompHvn) ? 2 : ui->cbMXFpackaging->currentIndex();
    p->mxf_encrypt_content = ui->cbEncryp->isChecked();
    p->mxf_default_audio_config = ui->cbMXFAudioConfig->currentIndex();
    p->adaptive_encoding = ui->cbAdaptiveEncoding->isChecked();
    p->mxf_default_category = ui->cbDefaultMxfCategory->currentText();
    p->video_codec = codec;
    p->sd_bitrate = ui->sbBitRateSD->value();
    p->hd_bitrate = ui->sbBitRateHD->value();
    switch (ui->cbResampleAudioTracks->currentIndex()) {
    case 1: p->resample_to_nb_tracks = 2; break;
    case 2: p->resample_to_nb_tracks = 6; break;
    case 3: p->resample_to_nb_tracks = 16; break;
    default: p->resample_to_nb_tracks = 0; break;
    }
    p->gop = ui->cbGop->currentText();
    p->chroma = ui->cbChroma->currentIndex() == 0 ? 1 : 2;
    p->rule = ui->cbEncode->currentIndex();
    p->ten_bits_support = ui->cb10bits->currentIndex() == 1;
    p->stereoscopic = ui->cbStereoscopic->isChecked();
    // Outside stereoscopic Brondo jobs the profile's 3D mode keeps whatever value it already had.
    if (p->stereoscopic && task->deviceType == QLatin1String("Brondo"))
        p->brondo_mode = ui->cb3DMode->currentIndex();
    // Stereoscopic JPEG 2000 is capped here: at "24" fps with 300 Mbit/s HD the limit check holds
    // and 250 is stored; at 48 fps 300 is kept.
    if (p->stereoscopic && codec == kCodecJp2kDcinema && overJp2kBitrateLimit(ui->cbFps->currentText(), p->hd_bitrate))
        p->hd_bitrate = 250;
    p->force_resolution = ui->cbForceResolutionMode->currentIndex();
    p->frame_rate = ui->cbFps->currentText();
    p->user_defined_resize_width = ui->sbWidth->value();
    p->user_defined_resize_height = ui->sbHeight->value();
    // The filter is read, and `lutReads` used, only when the filter is ticked; otherwise its
    // earlier settings stay in the profile.
    p->color_enabled = ui->cbColorFilter->isChecked();
    if (p->color_enabled)
        collectColorFilter(lutReads);

    collectKdmRecipients();
}

// Derives what is visible and enabled from the form's current codec, device type and check boxes;
// it changes no value except the chroma item for H264.
void MainWindow::updateControls()
{
    const QString codec = ui->cbFormat->currentText();
    const bool jp2k = codec == kCodecJp2kDcinema;

    ui->leCplTitle->setEnabled(!ui->cbDefaultCplTitle->isChecked());
    ui->pbEditWithDcnc->setEnabled(!ui->cbDefaultCplTitle->isChecked());

    ui->tlForceResolutionMode->setVisible(jp2k);
    ui->cbForceResolutionMode->setVisible(jp2k);

    ui->cb3DMode->setEnabled(ui->cbStereoscopic->isChecked());
    const QString device = task->deviceType;
    // Tool box page 3 is enabled for the three listed device types, or for any device while JPEG
    // 2000 is the codec.
    ui->toolBox->setItemEnabled(3, device == QLatin1String("Brondo") || device == QLatin1String("HVN_HD")
                                       || device == QLatin1String("KT210/KR310/KT5200") || jp2k);

    // The rule row stays hidden for every codec, though the field slots still set its combo.
    ui->tlRule->setVisible(false);
    ui->cbEncode->setVisible(false);

    // H264 shows the GOP and chroma rows disabled, chroma at its first item;
    // MPEG2 lets them be edited.
    const bool h264 = codec == kCodecH264Dcinema;
    const bool mpeg2 = codec == kCodecMpeg2Dcinema || codec == kCodecMpeg2Brondo;
    setRowVisible({ui->tlGop, ui->cbGop, ui->tlChroma, ui->cbChroma}, h264 || mpeg2);
    setRowEnabled({ui->tlGop, ui->cbGop, ui->tlChroma, ui->cbChroma}, mpeg2);
    // So an H264 job is always collected with chroma 1.
    if (h264)
        ui->cbChroma->setCurrentIndex(0);

    // Item 0 of the resolution list is the custom size; the items 1 to 8 fix width and height to
    // presets.
    const bool custom = ui->cbForceResolutionMode->currentIndex() == 0;
    ui->sbWidth->setEnabled(custom);
    ui->sbHeight->setEnabled(custom);

    ui->cbColorFilter->setVisible(jp2k);

    // For example the MPEG2 Brondo codec shows the HD bitrate row, while MPEG2 D-cinema, H264
    // D-cinema and both HVN codecs hide it.
    const bool hd = jp2k
                    || (codec != kCodecH264Dcinema && codec != kCodecMpeg2Dcinema && codec != kCodecJpeg2000Hvn
                        && codec != kCodecUncompHvn);
    setRowVisible({ui->tlBitRateHd, ui->sbBitRateHD, ui->tlBitRateHd2}, hd);
    const bool dcinema = jp2k || codec == kCodecH264Dcinema || codec == kCodecMpeg2Dcinema;
    setRowVisible({ui->tlBitRateSd, ui->sbBitRateSD, ui->tlBitRateSd2}, !dcinema);
    ui->cbConvertToInterlace->setVisible(!dcinema);
    ui->cbAdaptiveEncoding->setVisible(false);

    // Item 0 shows the single subtitle row; any other item shows the six caption rows instead.
    const bool subtitle = ui->cbTimedText->currentIndex() == 0;
    setRowVisible({ui->label_subtitle, ui->leSubtitle, ui->pbBrowseSubtitle, ui->pbClearSubtitle}, subtitle);
    setRowVisible({ui->label_caption,   ui->leCaption,   ui->pbBrowseCaption,   ui->pbClearCaption,
                   ui->label_caption_2, ui->leCaption_2, ui->pbBrowseCaption_2, ui->pbClearCaption_2,
                   ui->label_caption_3, ui->leCaption_3, ui->pbBrowseCaption_3, ui->pbClearCaption_3,
                   ui->label_caption_4, ui->leCaption_4, ui->pbBrowseCaption_4, ui->pbClearCaption_4,
                   ui->label_caption_5, ui->leCaption_5, ui->pbBrowseCaption_5, ui->pbClearCaption_5,
                   ui->label_caption_6, ui->leCaption_6, ui->pbBrowseCaption_6, ui->pbClearCaption_6},
                  !subtitle);

    ui->gbDefaultFilter->setEnabled(true);
    // The KDM generation tabs are usable only when the content is encrypted; the reminder check
    // box shows only when it is not.
    ui->tabWidget_kdm_generate->setEnabled(ui->cbEncryp->isChecked());
    ui->cbPleaseCheck->setVisible(!ui->cbEncryp->isChecked());
}

// Clearing drops the current selection, so callers pick the audio configuration after this
// returns.
void MainWindow::fillAudioConfigs(int packaging)
{
    ui->cbMXFAudioConfig->clear();
    if (packaging == 0) {
        ui->cbMXFAudioConfig->insertItem(0, QIcon(), QStringLiteral("ISDCF"));
        ui->cbMXFAudioConfig->setItemData(
            0, QStringLiteral("L, R, C, LFE, Ls, Rs, HI, VI-N, Lc, Rc, Lrs, Rrs, D-BOX primary, D-BOX secondary"),
            Qt::ToolTipRole);
        return;
    }
    for (const AudioConfig &config : kSmpteAudioConfigs) {
        ui->cbMXFAudioConfig->addItem(QIcon(), QLatin1String(config.name));
        // Each item's tooltip lists its channel order, taken from the table entry of the same
        // position.
        ui->cbMXFAudioConfig->setItemData(ui->cbMXFAudioConfig->count() - 1, QLatin1String(config.channels),
                                          Qt::ToolTipRole);
    }
}

// Codecs outside the three groups keep the spin boxes' previous range and step; the values are set
// last and so clamped: HD 80 under H264 becomes 50.
void MainWindow::setBitrateLimits(const QString &codec, int sd, int hd)
{
    int minimum = 0, maximum = 0, step = 0;
    if (codec == kCodecJp2kDcinema) {
        minimum = 5, maximum = 500, step = 1;
    } else if (codec == kCodecH264Dcinema) {
        minimum = 10, maximum = 50, step = 5;
    } else if (codec == kCodecMpeg2Dcinema || codec == kCodecMpeg2Brondo || codec == kCodecVc1Dcinema) {
        minimum = 10, maximum = 80, step = 5;
    }
    if (step > 0) {
        for (QSpinBox *box : {ui->sbBitRateSD, ui->sbBitRateHD}) {
            box->setRange(minimum, maximum);
            box->setSingleStep(step);
        }
    }
    ui->sbBitRateSD->setValue(sd);
    ui->sbBitRateHD->setValue(hd);
}

// With no page given, the tab that was current stays selected if it is still among the rebuilt
// tabs.
void MainWindow::updateFilterTabs(QWidget *current)
{
    if (!current)
        current = ui->tabWidget->currentWidget();
    // The widget is hidden while it is rebuilt and shown again only if at least one tab remains,
    // so an unticked filter leaves it hidden.
    ui->tabWidget->hide();
    while (ui->tabWidget->count() > 0)
        ui->tabWidget->removeTab(0);
    if (ui->cbColorFilter->isChecked())
        ui->tabWidget->addTab(colourPage(), QIcon(QStringLiteral(":/images/color.png")), QStringLiteral("Color"));
    if (current && ui->tabWidget->indexOf(current) >= 0)
        ui->tabWidget->setCurrentWidget(current);
    if (ui->tabWidget->count() > 0)
        ui->tabWidget->show();
}

// --- field slots --------------------------------------------------------------

void MainWindow::on_cbTimedText_currentIndexChanged(int)
{
    // Every guarded slot ignores signals raised while showTask or another slot sets fields by
    // code.
    if (updating)
        return;
    updateControls();
}

void MainWindow::on_cbColorFilter_clicked()
{
    if (updating)
        return;
    // Passing the colour page makes its new tab the current one when the filter is ticked.
    updateFilterTabs(colourPage());
    updateControls();
}

void MainWindow::on_cbFps_activated(int)
{
    if (updating)
        return;
    // The codec's ranges are reapplied with the current bitrates, so each value is clamped again
    // to its range.
    setBitrateLimits(ui->cbFormat->currentText(), ui->sbBitRateSD->value(), ui->sbBitRateHD->value());
    updateControls();
}

void MainWindow::on_sbWidth_valueChanged(int)
{
    if (updating)
        return;
    // Editing either size switches the list to the custom item.
    updating = true;
    ui->cbForceResolutionMode->setCurrentIndex(0);
    updating = false;
    updateControls();
}

// Height edits react exactly as width edits.
void MainWindow::on_sbHeight_valueChanged(int value)
{
    on_sbWidth_valueChanged(value);
}

void MainWindow::on_cbForceResolutionMode_activated(const QString &)
{
    if (updating)
        return;
    // The flag stops the size spin boxes' slots from switching the list back to custom while a
    // preset is applied: item 3 sets 2048 by 858.
    updating = true;
    const int index = ui->cbForceResolutionMode->currentIndex();
    if (index >= 1 && index <= 8) {
        ui->sbWidth->setValue(kPresets[index - 1].width);
        ui->sbHeight->setValue(kPresets[index - 1].height);
    }
    updating = false;
    updateControls();
}

void MainWindow::on_cbMXFpackaging_activated(int)
{
    if (updating)
        return;
    // For the three codecs in isInteropOnly the packaging falls back to its first item whatever
    // was chosen, and the audio list follows the resulting packaging.
    if (isInteropOnly(ui->cbFormat->currentText()))
        ui->cbMXFpackaging->setCurrentIndex(0);
    fillAudioConfigs(ui->cbMXFpackaging->currentIndex());
    updateControls();
}

void MainWindow::on_cbGop_activated(int)
{
    if (updating)
        return;
    // Choosing a GOP or an encoding rule puts the rule combo on its second item.
    ui->cbEncode->setCurrentIndex(1);
    updateControls();
}

void MainWindow::on_cbEncode_activated(int index)
{
    on_cbGop_activated(index);
}

void MainWindow::on_cbFormat_activated(const QString &codec)
{
    if (updating)
        return;
    // JPEG 2000 starts at 250/250 Mbit/s; any other codec unticks the colour filter, sets the rule
    // to item 1 and starts at SD 10 and HD 80 (H264: HD 50 with a single-pass closed GOP), and
    // returns the resolution list to custom.
    int sd = 250, hd = 250;
    if (codec != kCodecJp2kDcinema) {
        ui->cbColorFilter->setChecked(false);
        ui->cbEncode->setCurrentIndex(1);
        sd = 10;
        hd = 80;
        if (codec == kCodecH264Dcinema) {
            hd = 50;
            selectComboItem(ui->cbGop, QStringLiteral("Single Pass Closed GOP"));
        }
        // MPEG2 D-cinema is put back on the first packaging item, as on_cbMXFpackaging_activated
        // does for it.
        if (codec == kCodecMpeg2Dcinema && ui->cbMXFpackaging->currentIndex() != 0)
            ui->cbMXFpackaging->setCurrentIndex(0);
        if (ui->cbForceResolutionMode->currentIndex() != 0)
            ui->cbForceResolutionMode->setCurrentIndex(0);
    }
    setBitrateLimits(codec, sd, hd);
    updateControls();
}

// Slots whose only reaction is to recompute the controls.
#define LUMORA_PLAIN_SLOT(signature)                                                                                   \
    void MainWindow::signature                                                                                         \
    {                                                                                                                  \
        if (updating)                                                                                                  \
            return;                                                                                                    \
        updateControls();                                                                                              \
    }

LUMORA_PLAIN_SLOT(on_cb3DMode_activated(int))
LUMORA_PLAIN_SLOT(on_cbStereoscopic_clicked())
LUMORA_PLAIN_SLOT(on_cbMXFAudioConfig_activated(int))
LUMORA_PLAIN_SLOT(on_cbEncryp_clicked())
LUMORA_PLAIN_SLOT(on_cbDefaultMxfCategory_activated(const QString &))
LUMORA_PLAIN_SLOT(on_cbAdaptiveEncoding_clicked())
LUMORA_PLAIN_SLOT(on_cbConvertToInterlace_clicked())
LUMORA_PLAIN_SLOT(on_sbBitRateHD_valueChanged(const QString &))
LUMORA_PLAIN_SLOT(on_sbBitRateSD_valueChanged(const QString &))
LUMORA_PLAIN_SLOT(on_cb10bits_activated(const QString &))
LUMORA_PLAIN_SLOT(on_cbChroma_activated(int))

#undef LUMORA_PLAIN_SLOT

void MainWindow::on_cbDefaultCplTitle_clicked()
{
    // Ticking or unticking the default title enables or disables the title field and its edit
    // button through updateControls.
    updateControls();
}
