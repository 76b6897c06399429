#pragma once
// Shared set-up of the colour-conversion editor tests: a clean settings
// folder, LUT files in a temporary folder, and an editor built as the main
// window builds it.

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "filters/dlgxyz.h"
#include "filters/formcustomlust.h"
#include "filters/lut_value_table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <memory>

constexpr const char *kEditorTitle = "Export Conversion Color Effect";

class ColourEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_settings.setDefaults(QStringLiteral("Vantor"));
        QDir().mkpath(g_settings.getSettingsFolder());
        QFile::remove(iniPath(kEditorTitle));
        QFile::remove(iniPath("Conversion Color Effect"));
        Dialogs::clearRequests();
        Dialogs::clearQueue();
    }
    void TearDown() override { Dialogs::clearQueue(); }

    static QString iniPath(const QString &title) { return g_settings.settingsFilePath(title + ".ini"); }

    std::unique_ptr<DlgXYZ> makeEditor(const QString &title = kEditorTitle)
    {
        return std::make_unique<DlgXYZ>(nullptr, QStringLiteral("Color"), title);
    }

    // A LUT file of `count` entries rising from 0 to `top`.
    QString lutFile(const QString &name, int count = 4096, int top = 4095) const
    {
        QByteArray text;
        for (qint64 i = 0; i < count; ++i)
            text += QByteArray::number(i * top / (count - 1)) + '\n';
        return dir.write(name, text);
    }

    static s_filter_color record(int convType)
    {
        s_filter_color filter;
        filter.init(convType);
        return filter;
    }

    // What the editor hands to a caller.
    static s_filter_color delivered(DlgXYZ &editor)
    {
        s_filter_color out = record(0);
        out.enabled = false;
        editor.getFilter(&out);
        return out;
    }

    static FormCustomLust *tab(DlgXYZ &editor, int page)
    {
        return static_cast<FormCustomLust *>(editor.tabWidget->widget(page));
    }

    TempDir dir;
};
