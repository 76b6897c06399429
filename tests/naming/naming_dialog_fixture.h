#pragma once

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "naming/dlgnameconvention.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTimer>

#include <memory>

// A fresh dialog state file and a dialog built and reset as the main window
// does before it checks and parses a title.
class NamingDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_settings.setDefaults(QLatin1String(kApplicationName));
        QDir().mkpath(g_settings.getSettingsFolder());
        QFile::remove(DlgNameConvention::StateFilePath());
        Dialogs::clearRequests();
        Dialogs::clearQueue();
        dlg = std::make_unique<DlgNameConvention>();
        dlg->InitTables(QString());
    }
    void TearDown() override { Dialogs::clearQueue(); }

    // A fresh dialog on the same state file (the next use of the dialog).
    void reopen()
    {
        dlg = std::make_unique<DlgNameConvention>();
        dlg->InitTables(QString());
    }

    template <typename W>
    W *widget(const char *name) const
    {
        W *w = dlg->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QComboBox *combo(const char *name) const { return widget<QComboBox>(name); }
    QLineEdit *edit(const char *name) const { return widget<QLineEdit>(name); }
    QCheckBox *check(const char *name) const { return widget<QCheckBox>(name); }
    QPushButton *button(const char *name) const { return widget<QPushButton>(name); }
    QString label() const { return widget<QLabel>("label_clip_title_name")->text(); }

    // Texts of the boxes shown so far, "kind|title|text".
    static QStringList boxes()
    {
        QStringList out;
        for (const Dialogs::Request &r : Dialogs::requests())
            out << QStringLiteral("%1|%2|%3").arg(int(r.kind)).arg(r.title, r.text);
        return out;
    }
    static QString box(Dialogs::Kind kind, const QString &title, const QString &text)
    {
        return QStringLiteral("%1|%2|%3").arg(int(kind)).arg(title, text);
    }

    std::unique_ptr<DlgNameConvention> dlg;
};
