#pragma once

// The sixteen code lists of the Digital Cinema Naming Convention (version 9).
//
// Each list is the single source of its field: the code of value v is the
// code that goes into a composition title, the display text of value v is
// what item v of the field's combo box shows, and v (1-based) is both the
// code's value in its code table and the combo index of its item. Value 0
// means "no code": combo item 0 shows the list's noneText.
//
// A code may stand at several positions (rating, studio); its table value
// is its last position, while every position keeps its own combo item.

#include <QString>
#include <QStringList>

class QComboBox;

namespace naming {

// One row of a list. Both texts are UTF-8 and stored exactly as shown,
// trailing blanks and spelling included.
struct CodeItem {
    const char *code;
    const char *display;
};

struct CodeList {
    const char *noneText;  // combo item 0
    const CodeItem *items; // items[v - 1] is value v
    int count;             // number of values (built-in rows)

    int size() const { return count; }
    // The code of value v; empty for 0 or a value past the list.
    QString code(int value) const;
    // The display text of value v (untranslated); noneText for 0, empty past the list.
    QString display(int value) const;
};

// In the order of the dialog's code-table members.
const CodeList &contentTypeList();           // CONTENT_TYPE, 12
const CodeList &contentTypeVersionList();    // CONTENT_TYPE_VER, 24
const CodeList &contentTypeIdentifierList(); // CONTENT_TYPE_IDN, 2
const CodeList &luminanceList();             // CONTENT_TYPE_MODIFIER_LUMINANCE, 6
const CodeList &frameRateList();             // CONTENT_TYPE_MODIFIER_FRAMERATE, 7
const CodeList &aspectRatioList();           // ASPECT_RATIO, 3
const CodeList &languageAudioList();         // LANGUAGE_AUDIO, 58
const CodeList &languageSubtitleList();      // LANGUAGE_SUBTITLE, 59
const CodeList &territoryList();             // TERRITORY, 116
const CodeList &ratingList();                // RATING, 373
const CodeList &audioTypeList();             // AUDIO_TYPE, 8
const CodeList &studioList();                // studio, 51 built-in
const CodeList &resolutionList();            // RESOLUTION, 2
const CodeList &packageTypeList();           // PACKAGE_TYPE, 10
const CodeList &packageStandardList();       // PACKAGE_STANDARD, 4
const CodeList &facilityList();              // facility, 349 built-in

// The combo box items of a list: noneText, then the display texts in value
// order, each through QCoreApplication::translate with the context
// "DlgNameConvention" (so item v shows value v).
QStringList comboItems(const CodeList &list);

// Clears the box and inserts comboItems(list) with one insertItems(0, ...)
// call; the box ends with item 0 current.
void fillComboBox(QComboBox *box, const CodeList &list);

} // namespace naming
