// Titles the dialog composes from its widgets get the verdict of a plain
// reading of the convention's check (with the dialog's deliberate
// differences), and every refusal says why; OK also judges by the fields
// chosen where the title alone would be misread.

#include "naming_dialog_fixture.h"
#include "title_reading.h"

#include "naming/code_lists.h"

#include <QRandomGenerator>

namespace {

// Which items of a code list's combo box to select.
enum class Items { Every, FirstOfEachCode };

const char kGroupRefusal[] = "The Clip Title does not follow the DCNC v9.  Clip title seems to have one or more of the "
                             "following fields present but not all of them. Audio Language, Subtitle Language, "
                             "Territory and Rating";

class ComposedTitleTest : public NamingDialogTest
{
protected:
    void SetUp() override
    {
        NamingDialogTest::SetUp();
        dlg->PrepareForTitle(QStringLiteral("SUNRISE_FTR"));
        judge = std::make_unique<DlgNameConvention>();
        judge->InitTables(QString());
        immersive = edit("le_immersive_sound_format");
        judgesImmersive = judge->findChild<QLineEdit *>(QStringLiteral("le_immersive_sound_format"));
    }

    // The dialog's answer for the title it shows, next to the expected one;
    // empty when they agree. A second dialog in the composer's state judges
    // the title, so that what the check records never reaches the fields
    // of the next composition.
    QString disagreement()
    {
        const QString title = dlg->GetClipTitle();
        judgesImmersive->setText(immersive->text());
        judge->interiorAspectRatio = dlg->interiorAspectRatio;
        judge->customStudios = dlg->customStudios;
        judge->customFacilities = dlg->customFacilities;
        QString sentence;
        const bool valid = judge->CheckClipTitle(title, &sentence);

        const naming_test::DialogState state{!immersive->text().isEmpty(), dlg->interiorAspectRatio, dlg->customStudios,
                                             dlg->customFacilities};
        const naming_test::Verdict expected = naming_test::expectedVerdict(title, state);
        const bool sentenceAgrees =
            valid || (expected.sentence.isEmpty() ? !sentence.isEmpty() : sentence == expected.sentence);
        if (valid == expected.valid && sentenceAgrees)
            return QString();
        return QStringLiteral("%1: %2 \"%3\", expected %4 \"%5\"")
            .arg(title, QLatin1String(valid ? "accepted" : "refused"), sentence,
                 QLatin1String(expected.valid ? "accepted" : "refused"), expected.sentence);
    }

    // Selects the items of the combo box from 1 on and collects the
    // disagreements (by default with the plain reading); the box ends at
    // item 0.
    QStringList eachItemOf(const char *name, const naming::CodeList &list, Items items)
    {
        return eachItemOf(name, list, items, [this] { return disagreement(); });
    }
    template <typename Judge>
    QStringList eachItemOf(const char *name, const naming::CodeList &list, Items items, Judge judgeTitle)
    {
        QStringList out;
        QSet<QString> seen;
        QComboBox *box = combo(name);
        for (int v = 1; v <= list.size(); ++v) {
            if (items == Items::FirstOfEachCode && seen.contains(list.code(v)))
                continue;
            seen.insert(list.code(v));
            box->setCurrentIndex(v);
            const QString d = judgeTitle();
            if (!d.isEmpty())
                out << d;
        }
        box->setCurrentIndex(0);
        return out;
    }

    std::unique_ptr<DlgNameConvention> judge;
    QLineEdit *immersive = nullptr;
    QLineEdit *judgesImmersive = nullptr;
};

} // namespace

TEST_F(ComposedTitleTest, EachRatingAloneAndEachTerritoryAlone)
{
    QStringList failures = eachItemOf("cb_rating", naming::ratingList(), Items::Every);
    failures << eachItemOf("cb_territory", naming::territoryList(), Items::Every);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

// Every rating code behind every territory with the languages that complete
// the group; without them, every territory with one rating and every rating
// code behind one territory.
TEST_F(ComposedTitleTest, EachTerritoryWithEachRating)
{
    QStringList failures;
    combo("cb_language_audio")->setCurrentIndex(16);    // EN
    combo("cb_language_subtitle")->setCurrentIndex(22); // FR
    for (int t = 1; t <= naming::territoryList().size(); ++t) {
        combo("cb_territory")->setCurrentIndex(t);
        failures << eachItemOf("cb_rating", naming::ratingList(), Items::FirstOfEachCode);
    }
    combo("cb_language_audio")->setCurrentIndex(0);
    combo("cb_language_subtitle")->setCurrentIndex(0);
    combo("cb_rating")->setCurrentIndex(7); // PG
    failures << eachItemOf("cb_territory", naming::territoryList(), Items::Every);
    combo("cb_territory")->setCurrentIndex(113); // US
    failures << eachItemOf("cb_rating", naming::ratingList(), Items::FirstOfEachCode);
    EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 40).join(QLatin1Char('\n')).toStdString() << "\n"
                                    << failures.size() << " in all";
}

// OK refuses a territory or rating chosen without the rest of its group with
// the group's sentence, whatever else its code reads as where it stands (a
// studio "CL" or "SA", an aspect ratio "S"), and the label shows the title
// as a refused one, without colours.
TEST_F(ComposedTitleTest, OkRefusesATerritoryOrRatingWithoutTheRestOfItsGroup)
{
    const QString refusal = box(Dialogs::Warning, QStringLiteral("Invalid Clip Title"), QLatin1String(kGroupRefusal));
    const auto okAnswer = [&] {
        Dialogs::clearRequests();
        dlg->setResult(0);
        button("pb_ok")->click();
        if (boxes() == QStringList{refusal} && !label().contains(QLatin1String("<FONT")) && dlg->result() == 0)
            return QString();
        return dlg->GetClipTitle() + QStringLiteral(": ") + boxes().join(QLatin1Char(';'));
    };
    // The code list that is walked item by item, with the rest of the group
    // that stays chosen meanwhile (item indices; 0 for none).
    const struct {
        const char *walked;
        int languageAudio, languageSubtitle, territory, rating;
    } cases[] = {
        {"cb_territory", 0, 0, 0, 0},  {"cb_territory", 16, 22, 0, 0}, {"cb_territory", 0, 0, 0, 7},
        {"cb_territory", 16, 0, 0, 7}, {"cb_rating", 0, 0, 0, 0},      {"cb_rating", 16, 22, 0, 0},
        {"cb_rating", 0, 0, 113, 0},   {"cb_rating", 0, 22, 113, 0},
    };
    QStringList failures;
    for (const auto &c : cases) {
        combo("cb_language_audio")->setCurrentIndex(c.languageAudio);
        combo("cb_language_subtitle")->setCurrentIndex(c.languageSubtitle);
        combo("cb_territory")->setCurrentIndex(c.territory);
        combo("cb_rating")->setCurrentIndex(c.rating);
        if (QLatin1String(c.walked) == QLatin1String("cb_territory"))
            failures << eachItemOf(c.walked, naming::territoryList(), Items::Every, okAnswer);
        else
            failures << eachItemOf(c.walked, naming::ratingList(), Items::FirstOfEachCode, okAnswer);
    }
    EXPECT_FALSE(QFile::exists(DlgNameConvention::StateFilePath()));
    EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 40).join(QLatin1Char('\n')).toStdString() << "\n"
                                    << failures.size() << " in all";
}

namespace {

// Titles typed in the main window, opened in the dialog as it opens them.
class TypedTitleTest : public NamingDialogTest
{
protected:
    // A fresh dialog on a title that the check accepts; it opens unchanged.
    void openTyped(const QString &title)
    {
        reopen();
        EXPECT_TRUE(dlg->CheckClipTitle(title, nullptr));
        dlg->PrepareForTitle(title);
        EXPECT_EQ(dlg->GetClipTitle(), title);
    }
    // Presses OK; true when the dialog accepted. boxes() then holds the
    // boxes of this press alone.
    bool pressOk()
    {
        Dialogs::clearRequests();
        dlg->setResult(0);
        button("pb_ok")->click();
        return dlg->result() == int(QDialog::Accepted);
    }
};

} // namespace

// A typed or pasted title keeps its reading: a lone "CL" or "SA" behind the
// content type is the studio, and the title opens and is accepted as such.
TEST_F(TypedTitleTest, TypedTitleWithATerritoryCodeAloneIsReadAsTheStudio)
{
    for (const char *code : {"CL", "SA"}) {
        const QString title = QStringLiteral("SUNRISE_FTR_%1_20240315").arg(QLatin1String(code));
        SCOPED_TRACE(title.toStdString());
        openTyped(title);
        EXPECT_EQ(combo("cb_territory")->currentIndex(), 0);
        EXPECT_TRUE(combo("cb_studio")->currentText().startsWith(QLatin1String(code) + QLatin1Char(' ')));
        EXPECT_TRUE(label().contains(QLatin1String("<FONT")));
        EXPECT_TRUE(pressOk());
        EXPECT_TRUE(boxes().isEmpty());
    }
}

// A typed title that the check accepts keeps its verdict and its colours
// while its group stands as it opened, though the dialog opens the code
// behind the territory as another field in the same place (the audio type
// "10", the studios "SB" and "CL"; every territory alike) and so shows a
// territory without a rating.
TEST_F(TypedTitleTest, TypedTitleWhoseRatingOpensAsAnotherFieldIsAcceptedUnchanged)
{
    for (const char *territory : {"US", "CL"}) {
        for (const char *rating : {"10", "SB", "CL"}) {
            const QString title =
                QStringLiteral("F_FTR_EN-FR_%1_%2_20240315").arg(QLatin1String(territory), QLatin1String(rating));
            SCOPED_TRACE(title.toStdString());
            openTyped(title);
            EXPECT_NE(combo("cb_territory")->currentIndex(), 0);
            EXPECT_EQ(combo("cb_rating")->currentIndex(), 0);
            EXPECT_TRUE(label().contains(QLatin1String("<FONT")));
            EXPECT_TRUE(pressOk());
            EXPECT_TRUE(boxes().isEmpty());
            EXPECT_EQ(dlg->GetClipTitle(), title);
        }
    }
}

// What the user chooses is judged by the fields even where its title reads
// otherwise: the territory CL in place of a typed title's studio CL (the same
// text), another territory for a typed title's, and a group without its
// rating that the state file brings back are refused with the group's
// sentence and shown uncoloured; the typed title's own group is accepted.
TEST_F(TypedTitleTest, GroupChosenAfterATypedTitleIsJudgedByItsFields)
{
    const QString refusal = box(Dialogs::Warning, QStringLiteral("Invalid Clip Title"), QLatin1String(kGroupRefusal));
    const auto refused = [&] {
        return !pressOk() && boxes() == QStringList{refusal} && !label().contains(QLatin1String("<FONT"));
    };
    const int kTerritoryCl = 17, kTerritoryUs = 113;

    openTyped(QStringLiteral("SUNRISE_FTR_CL_20240315"));
    combo("cb_studio")->setCurrentIndex(0);
    combo("cb_territory")->setCurrentIndex(kTerritoryCl);
    EXPECT_EQ(dlg->GetClipTitle(), QStringLiteral("SUNRISE_FTR_CL_20240315"));
    EXPECT_TRUE(refused());

    openTyped(QStringLiteral("F_FTR_EN-FR_US_10_20240315"));
    combo("cb_territory")->setCurrentIndex(kTerritoryCl);
    EXPECT_TRUE(refused());
    combo("cb_territory")->setCurrentIndex(kTerritoryUs);
    EXPECT_TRUE(label().contains(QLatin1String("<FONT")));
    EXPECT_TRUE(pressOk());
    EXPECT_TRUE(boxes().isEmpty());

    reopen();
    dlg->PrepareForTitle(QStringLiteral("untitled"));
    EXPECT_TRUE(dlg->GetClipTitle().startsWith(QLatin1String("untitled_FTR_EN-FR_US_10_")));
    EXPECT_TRUE(refused());
}

// Random titles: every field is set as its widget's slot sets it, from the
// widget's list or from texts that the free-text editors take, with user
// studio and facility codes among them.
TEST_F(ComposedTitleTest, RandomCompositions)
{
    QRandomGenerator rng(24);
    const auto pick = [&rng](int n) { return int(rng.bounded(n)); };
    // Item 0 (none) for about half of the picks.
    const auto code = [&pick](const naming::CodeList &list) {
        return pick(2) == 0 ? QString() : list.code(1 + pick(list.size()));
    };
    const auto oneOf = [&pick](std::initializer_list<const char *> texts) {
        return QLatin1String(texts.begin()[pick(int(texts.size()))]);
    };
    dlg->customStudios = QStringList{QStringLiteral("ACME")};
    dlg->customFacilities = QStringList{QStringLiteral("ZETA")};
    DlgNameConvention &d = *dlg;
    QStringList failures;
    for (int round = 0; round < 3000; ++round) {
        immersive->setText(oneOf({"", "ATMOS", "AURO"}));
        d.filmTitle = QStringLiteral("R%1").arg(round);
        d.contentType = pick(12) == 0 ? QString() : naming::contentTypeList().code(1 + pick(12));
        d.contentTypeVersion = code(naming::contentTypeVersionList());
        const int tempOrPre = pick(3);
        d.contentTypeModifierTemp = tempOrPre == 1;
        d.contentTypeModifierPre = tempOrPre == 2;
        d.contentTypeModifierRedBand = pick(2) == 1;
        d.contentTypeModifierChain = oneOf({"", "Fix", "Mix9"});
        d.contentTypeIdentifier = code(naming::contentTypeIdentifierList());
        d.contentTypeModifierLuminance = code(naming::luminanceList());
        d.contentTypeModifierFrameRate = code(naming::frameRateList());
        d.aspectRatio = code(naming::aspectRatioList());
        // The interior editor's texts without their point: 1.85, 2.39, 0.85,
        // 1.8, 2., 0.00 and the emptied mask.
        d.interiorAspectRatio = oneOf({"185", "239", "085", "18", "2", "000", ""});
        const int group = pick(3); // none, all four, each on its own
        const auto member = [&](const naming::CodeList &list) {
            return group == 0 ? QString() : group == 1 ? list.code(1 + pick(list.size())) : code(list);
        };
        d.languageAudio = member(naming::languageAudioList());
        d.languageSubtitle = member(naming::languageSubtitleList());
        d.territory = member(naming::territoryList());
        d.rating = member(naming::ratingList());
        d.languageClosedCaption = pick(4) == 0;
        d.languageOpenCaption = pick(4) == 0;
        d.audioType = code(naming::audioTypeList());
        d.audioTypeImmersiveSound = immersive->text();
        d.audioTypeMotionSimulator = oneOf({"", "DBOX", "MX4D"});
        d.resolution = code(naming::resolutionList());
        d.studio = pick(8) == 0 ? QStringLiteral("ACME") : code(naming::studioList());
        d.date = QDate(2000 + pick(30), 1 + pick(12), 1 + pick(28)).toString(QStringLiteral("yyyyMMdd"));
        d.facility = pick(8) == 0 ? QStringLiteral("ZETA") : code(naming::facilityList());
        d.packageStandard = code(naming::packageStandardList());
        d.packageType = code(naming::packageTypeList());
        d.UpdateClipTitle();
        const QString failure = disagreement();
        if (!failure.isEmpty())
            failures << failure;
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 40).join(QLatin1Char('\n')).toStdString() << "\n"
                                    << failures.size() << " in all";
}
