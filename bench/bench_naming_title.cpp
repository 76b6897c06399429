// Cost of one keystroke in the naming convention dialog: every field change
// composes the title, checks it and parses it again for the coloured label.
#include "../tests/fuzz/naming_title_dialog.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>

namespace {

DlgNameConvention &dialog()
{
    static DlgNameConvention &dlg = []() -> DlgNameConvention & {
        DlgNameConvention &d = namingTitleDialog();
        d.PrepareForTitle(
            QStringLiteral("HARBOUR_FTR-2-3D_F-185_EN-FR-CCAP_US-R_51-ATMOS-DBOX_2K_01S_20240315_01S_SMPTE_OV"));
        return d;
    }();
    return dlg;
}

// One typed character in the film title: slot, composition, check, parse.
void BM_KeystrokeTypicalTitle(benchmark::State &state)
{
    DlgNameConvention &dlg = dialog();
    QLineEdit *film = dlg.findChild<QLineEdit *>(QStringLiteral("le_film_title"));
    bool flip = false;
    for (auto _ : state) {
        film->setText(flip ? QStringLiteral("HARBOUR") : QStringLiteral("HARBOUS"));
        flip = !flip;
        benchmark::DoNotOptimize(dlg.GetClipTitle());
    }
}
BENCHMARK(BM_KeystrokeTypicalTitle)->Unit(benchmark::kMicrosecond);

// One typed character in a chain of about 10,000 characters: the same
// composition, check and parse of a title that long.
void BM_KeystrokeLongTitle(benchmark::State &state)
{
    DlgNameConvention &dlg = dialog();
    QLineEdit *chain = dlg.findChild<QLineEdit *>(QStringLiteral("le_content_type_modifier_chain"));
    const QString text(int(state.range(0)), QLatin1Char('c'));
    bool flip = false;
    for (auto _ : state) {
        chain->setText(flip ? text : text + QLatin1Char('d'));
        flip = !flip;
        benchmark::DoNotOptimize(dlg.GetClipTitle());
    }
    state.counters["title"] = dlg.GetClipTitle().size();
    chain->clear();
}
BENCHMARK(BM_KeystrokeLongTitle)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Check and parse of a long title made of many fields and sub-fields.
void BM_CheckAndParseLongTitle(benchmark::State &state)
{
    DlgNameConvention &dlg = dialog();
    QString title = QStringLiteral("LONG");
    while (title.size() < state.range(0))
        title += QStringLiteral("_FTR-1-Fix-3D");
    title.truncate(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(dlg.CheckClipTitle(title, nullptr));
        benchmark::DoNotOptimize(dlg.ParseClipTitle(title));
    }
}
BENCHMARK(BM_CheckAndParseLongTitle)->Arg(80)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
