// User-defined studios and facilities: adding, removing, resetting, their
// table values and their keeping between runs.

#include "naming_dialog_fixture.h"

#include <QSettings>

namespace {

// Opens the state file in INI format and reads `key` as a string list; a missing key gives an
// empty list.
QStringList storedList(const char *key)
{
    QSettings s(DlgNameConvention::StateFilePath(), QSettings::IniFormat);
    return s.value(QLatin1String(key)).toStringList();
}

// The studio and facility variants of one behaviour.
struct Kind {
    // Object names of the combo and its three buttons, the remove slot's name, the settings key,
    // the input request's title and label, and the word the refusal message uses for this kind.
    const char *combo, *add, *remove, *reset, *removeSlot, *key, *inputTitle, *inputLabel, *what;
    // Number of built-in codes; before any user entry the combo holds builtIn + 1 items, so the
    // first user item goes at index builtIn + 1.
    int builtIn;
    // Pointers to members, applied to the dialog as (*dlg).*(k.list) and the like, so one loop
    // body checks either kind.
    QStringList DlgNameConvention::*list;
    QMap<QString, int> DlgNameConvention::*table;
    QString DlgNameConvention::*field;
    const char *builtInCode; // a built-in code with its value
    // Value the kind's table must keep for builtInCode, whatever user names are added.
    int builtInValue;
};

// Studios have 51 built-ins (52 items, as the form test counts) and facilities 349 (350 items);
// each row names the built-in code used to check that a user entry never overwrites a table value.
const Kind kKinds[] = {
    {"cb_studio", "pb_new_studio", "pb_remove_studio", "pb_reset_studio", "RemoveSelectedStudio", "CustomStudios",
     "Add a new studio", "Studio name", "studio", 51, &DlgNameConvention::customStudios,
     &DlgNameConvention::m_studioTable, &DlgNameConvention::studio, "PC", 31},
    {"cb_facility", "pb_new_facility", "pb_remove_facility", "pb_reset_facility", "RemoveSelectedFacility",
     "CustomFacilities", "Add a new facility", "Facility name", "facility", 349, &DlgNameConvention::customFacilities,
     &DlgNameConvention::m_facilityTable, &DlgNameConvention::facility, "ZWB", 349},
};

} // namespace

// Each pass runs the same steps on both Kind rows. For studios sep is 51 + 1 = 52. The first add
// puts a blank separator at 52 and "ACME" at 53, which makes 54 items. The new entry's table value
// equals its combo index (53). After the second add, "BETA" sits at 54.
TEST_F(NamingDialogTest, UserCodesAreAddedRemovedAndResetInStepWithListTableAndFile)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.combo);
        QComboBox *box = combo(k.combo);
        QPushButton *remove = button(k.remove);
        // The separator's index equals the item count before any user entry.
        const int sep = k.builtIn + 1;
        EXPECT_EQ(box->count(), k.builtIn + 1);
        EXPECT_FALSE(remove->isEnabled());

        // Each queued text answers the next input request, and the request's title and label are
        // recorded for the checks below.
        Dialogs::clearRequests();
        Dialogs::queueText(QStringLiteral("ACME"));
        button(k.add)->click();
        ASSERT_EQ(Dialogs::requests().size(), 1);
        EXPECT_EQ(Dialogs::requests().at(0).title, QLatin1String(k.inputTitle));
        EXPECT_EQ(Dialogs::requests().at(0).text, QLatin1String(k.inputLabel));
        // The first add inserts both the separator and the entry, so the count goes from sep to
        // sep + 2.
        EXPECT_EQ(box->count(), sep + 2);
        EXPECT_TRUE(box->itemText(sep).isEmpty()) << "separator";
        EXPECT_EQ(box->currentIndex(), sep + 1);
        EXPECT_EQ((*dlg).*(k.field), QStringLiteral("ACME"));
        EXPECT_TRUE(dlg->GetClipTitle().contains(QLatin1String("_ACME")));
        EXPECT_EQ(((*dlg).*(k.table)).value(QStringLiteral("ACME")), sep + 1);
        EXPECT_TRUE(remove->isEnabled());
        EXPECT_EQ(storedList(k.key), QStringList{QStringLiteral("ACME")});

        Dialogs::queueText(QStringLiteral("BETA"));
        button(k.add)->click();
        EXPECT_EQ(box->currentIndex(), sep + 2);
        EXPECT_EQ(((*dlg).*(k.table)).value(QStringLiteral("BETA")), sep + 2);

        // Removing the first entry moves the second one up: its table value follows.
        box->setCurrentIndex(sep + 1);
        remove->click();
        EXPECT_EQ((*dlg).*(k.list), QStringList{QStringLiteral("BETA")});
        // Removal selects index 0, which clears the field and disables Remove again.
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_TRUE(((*dlg).*(k.field)).isEmpty());
        EXPECT_FALSE(remove->isEnabled());
        EXPECT_FALSE(((*dlg).*(k.table)).contains(QStringLiteral("ACME")));
        EXPECT_EQ(((*dlg).*(k.table)).value(QStringLiteral("BETA")), sep + 1);
        EXPECT_EQ(box->itemText(sep + 1), QStringLiteral("BETA"));
        EXPECT_EQ(storedList(k.key), QStringList{QStringLiteral("BETA")});

        // Remove does nothing on a built-in item.
        box->setCurrentIndex(3);
        // Index 3 is a built-in item. Calling the slot by name bypasses the button's enabled state
        // and checks the slot's own guard: the separator and BETA stay.
        QMetaObject::invokeMethod(dlg.get(), k.removeSlot);
        EXPECT_EQ(box->count(), sep + 2);

        // Reset while a user entry is selected.
        box->setCurrentIndex(sep + 1);
        // Reset removes the separator too, so the count drops back to builtIn + 1.
        button(k.reset)->click();
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ(box->count(), k.builtIn + 1);
        EXPECT_TRUE(((*dlg).*(k.list)).isEmpty());
        EXPECT_FALSE(((*dlg).*(k.table)).contains(QStringLiteral("BETA")));
        EXPECT_TRUE(storedList(k.key).isEmpty());
        EXPECT_EQ(dlg->ParseClipTitle(QStringLiteral("X_BETA")), QStringLiteral("X_BETA"))
            << "a reset code no longer passes";
    }
}

// The three adds are "ACME", a built-in code, then "ACME" again. Duplicates and built-in names are
// both accepted into the list. For the built-in name, the table keeps its built-in value (31 for
// PC, 349 for ZWB).
TEST_F(NamingDialogTest, UserCodesAreKeptBetweenRunsAndNeverReplaceBuiltInCodes)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.combo);
        for (const char *name : {"ACME", k.builtInCode, "ACME"}) {
            Dialogs::queueText(QLatin1String(name));
            button(k.add)->click();
        }
        EXPECT_EQ(((*dlg).*(k.table)).value(QLatin1String(k.builtInCode)), k.builtInValue);
    }

    reopen();
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.combo);
        const int sep = k.builtIn + 1;
        QComboBox *box = combo(k.combo);
        // The separator plus three stored entries, and no selection is restored for them.
        EXPECT_EQ(box->count(), sep + 4);
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ((*dlg).*(k.list),
                  (QStringList{QStringLiteral("ACME"), QLatin1String(k.builtInCode), QStringLiteral("ACME")}));
        // The last of two equal names holds the table value; the built-in
        // code keeps its own.
        EXPECT_EQ(((*dlg).*(k.table)).value(QStringLiteral("ACME")), sep + 3);
        EXPECT_EQ(((*dlg).*(k.table)).value(QLatin1String(k.builtInCode)), k.builtInValue);
        box->setCurrentIndex(sep + 2);
        // Index sep + 2 holds the user copy of the built-in code; selecting it sets the field to
        // that code.
        EXPECT_EQ((*dlg).*(k.field), QLatin1String(k.builtInCode));
        box->setCurrentIndex(sep);
        EXPECT_TRUE(((*dlg).*(k.field)).isEmpty()) << "the separator selects no code";
    }

    // A stored user studio opens from a title.
    reopen();
    // The stored studio list is ACME, PC, ACME. With sep = 52, the second ACME holds table value
    // 55, and the title selects that combo index.
    dlg->PrepareForTitle(QStringLiteral("X_FTR_ACME"));
    EXPECT_EQ(dlg->studio, QStringLiteral("ACME"));
    EXPECT_EQ(combo("cb_studio")->currentIndex(), 55);
}

TEST_F(NamingDialogTest, UserCodeNamesThatBreakTheTitleAreRefused)
{
    const struct {
        const char *name;
        bool refused;
    } cases[] = {{"MY STUDIO", true}, {"A_B", true}, {"A-B", true}, {"A\tB", true}, {"", false}, {"OK1", false}};
    for (const Kind &k : kKinds) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(k.combo) + " " + c.name);
            Dialogs::clearRequests();
            const QStringList before = (*dlg).*(k.list);
            Dialogs::queueText(QLatin1String(c.name));
            button(k.add)->click();
            const QString text =
                QStringLiteral("A %1 name cannot contain blanks, \"_\" or \"-\", which separate the fields of "
                               "the clip title.")
                    .arg(QLatin1String(k.what));
            EXPECT_EQ(boxes().contains(box(Dialogs::Warning, QLatin1String(k.inputTitle), text)), c.refused);
            // A name counts as added only when it is accepted and non-empty. An empty name raises
            // no warning but adds nothing.
            const bool added = !c.refused && *c.name;
            EXPECT_EQ(((*dlg).*(k.list)).size(), before.size() + (added ? 1 : 0));
        }
        // Cancel changes nothing.
        const QStringList before = (*dlg).*(k.list);
        button(k.add)->click();
        EXPECT_EQ((*dlg).*(k.list), before);
    }

    // Names stored by earlier versions still load.
    {
        // Writes a name with a blank straight into the state file, bypassing the add check. The
        // block closes the QSettings object before reopen() reads the file.
        QSettings s(DlgNameConvention::StateFilePath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("CustomStudios"), QStringList{QStringLiteral("OLD NAME")});
    }
    reopen();
    EXPECT_EQ(dlg->customStudios, QStringList{QStringLiteral("OLD NAME")});
    // With 51 built-ins the separator is at 52, so the first stored studio lands at 53.
    EXPECT_EQ(combo("cb_studio")->itemText(53), QStringLiteral("OLD NAME"));
}
