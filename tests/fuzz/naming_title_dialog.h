#pragma once

// One naming convention dialog with its code tables filled, in an offscreen
// application, for the title fuzz target and the title benchmark.

#include "naming/dlgnameconvention.h"

#include <QApplication>

inline DlgNameConvention &namingTitleDialog()
{
    static int argc = 1;
    static char name[] = "naming_title";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static DlgNameConvention *dlg = [] {
        auto *d = new DlgNameConvention;
        d->InitTables(QString());
        return d;
    }();
    return *dlg;
}
