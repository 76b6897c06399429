#pragma once

class QApplication;
class QTemporaryDir;
class RuntimeFolder;

// Points HOME, XDG_CONFIG_HOME and friends into the given folder and
// XDG_RUNTIME_DIR at `run` (runtime_folder.h), selects the offscreen platform
// and automatic dialogs, and puts the process in a user's locale and time
// zone (user_environment.h). Call before any QApplication or QSettings
// exists.
bool lumoraPrepareTestProcess(QTemporaryDir &home, const RuntimeFolder &run);

// True when the program was started only to list its tests (call after
// ::testing::InitGoogleTest).
bool lumoraListingTests();

// Builds the application object of a test program; argc must outlive it.
using LumoraMakeApplication = QApplication *(*)(int &argc, char **argv);

// The whole entry point of a test program: GoogleTest's options, a private
// home (lumoraPrepareTestProcess), the application object that makeApp builds
// (a plain QApplication when null), then every test. Returns main's result.
int lumoraRunTests(int argc, char **argv, LumoraMakeApplication makeApp = nullptr);
