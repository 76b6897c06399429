#pragma once

class QTemporaryDir;

// Points HOME, XDG_CONFIG_HOME and friends into the given folder, selects the
// offscreen platform and automatic dialogs. Call before any QApplication or
// QSettings exists.
bool lumoraPrepareTestProcess(QTemporaryDir &home);

// True when the program was started only to list its tests (call after
// ::testing::InitGoogleTest).
bool lumoraListingTests();
