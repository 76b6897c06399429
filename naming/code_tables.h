#pragma once

// Code tables of the naming convention dialog: code text -> value, where the
// value is the code's 1-based position in its list (naming/code_lists.h) and
// the combo index of its item; 0 means none. A code held at several positions
// keeps its last one. Look-ups never insert: use lookUpCode() or
// QMap::value(), never operator[].

#include "naming/code_lists.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>

// Value types of fourteen tables. Every integer 0..n (n = list length) is a
// value; only the first ones of the short lists carry names.
enum CONTENT_TYPE : int {
    CT_NONE = 0,
    CT_FTR,
    CT_TLR,
    CT_TSR,
    CT_PRO,
    CT_TST,
    CT_RTG_F,
    CT_RTG_T,
    CT_SHR,
    CT_ADV,
    CT_XSN,
    CT_PSA,
    CT_POL,
    CT_LAST = CT_POL
};
enum CONTENT_TYPE_VER : int {
    VER_NONE = 0,
    VER_1,
    VER_2,
    VER_3,
    VER_4,
    VER_5,
    VER_6,
    VER_7,
    VER_8,
    VER_9,
    VER_10,
    VER_11,
    VER_12,
    VER_A,
    VER_B,
    VER_C,
    VER_D,
    VER_E,
    VER_F,
    VER_G,
    VER_H,
    VER_I,
    VER_J,
    VER_K,
    VER_L,
    VER_LAST = VER_L
};
enum CONTENT_TYPE_IDN : int { IDN_NONE = 0, IDN_2D, IDN_3D, IDN_LAST = IDN_3D };
enum CONTENT_TYPE_MODIFIER_LUMINANCE : int {
    LUM_NONE = 0,
    LUM_35FL,
    LUM_4FL,
    LUM_45FL,
    LUM_6FL,
    LUM_7FL,
    LUM_10FL,
    LUM_LAST = LUM_10FL
};
enum CONTENT_TYPE_MODIFIER_FRAMERATE : int {
    FPS_NONE = 0,
    FPS_25,
    FPS_30,
    FPS_48,
    FPS_50,
    FPS_60,
    FPS_72,
    FPS_96,
    FPS_LAST = FPS_96
};
enum ASPECT_RATIO : int { AR_NONE = 0, AR_F, AR_S, AR_C, AR_LAST = AR_C };
enum LANGUAGE_AUDIO : int { LANGUAGE_AUDIO_NONE = 0, LANGUAGE_AUDIO_LAST = 58 };
enum LANGUAGE_SUBTITLE : int { LANGUAGE_SUBTITLE_NONE = 0, LANGUAGE_SUBTITLE_XX = 1, LANGUAGE_SUBTITLE_LAST = 59 };
enum TERRITORY : int { TERRITORY_NONE = 0, TERRITORY_LAST = 116 };
enum RATING : int { RATING_NONE = 0, RATING_LAST = 373 };
enum AUDIO_TYPE : int {
    AUDIO_NONE = 0,
    AUDIO_51,
    AUDIO_61,
    AUDIO_71,
    AUDIO_10,
    AUDIO_20,
    AUDIO_51_HI,
    AUDIO_51_VI,
    AUDIO_51_HI_VI,
    AUDIO_LAST = AUDIO_51_HI_VI
};
enum RESOLUTION : int { RES_NONE = 0, RES_2K, RES_4K, RES_LAST = RES_4K };
enum PACKAGE_TYPE : int {
    PKG_NONE = 0,
    PKG_OV,
    PKG_VF,
    PKG_VF1,
    PKG_VF2,
    PKG_VF3,
    PKG_VF4,
    PKG_VF5,
    PKG_VF6,
    PKG_VF7,
    PKG_VF8,
    PKG_LAST = PKG_VF8
};
enum PACKAGE_STANDARD : int { STD_NONE = 0, STD_IOP, STD_SMPTE, STD_IOP_3D, STD_SMPTE_3D, STD_LAST = STD_SMPTE_3D };

namespace naming {

// Inserts every row of the list in value order: a new code is added, a code
// already present takes the row's value (so the last position wins, and a
// user code equal to a built-in one ends with the built-in value). The table
// is not emptied first; other keys keep their values.
template <typename V>
void fillCodeTable(QMap<QString, V> &table, const CodeList &list)
{
    for (int v = 1; v <= list.size(); ++v)
        table.insert(list.code(v), static_cast<V>(v));
}

// The value of a code, 0 when the table does not hold it. Never inserts.
template <typename V>
int lookUpCode(const QMap<QString, V> &table, const QString &code)
{
    return static_cast<int>(table.value(code, static_cast<V>(0)));
}

// True when a code of the table starts with `head` followed by `separator`:
// only then can `head`, the separator and the next part form a code.
template <typename V>
bool hasCodeStartingWith(const QMap<QString, V> &table, const QString &head, QChar separator)
{
    for (auto it = table.keyBegin(); it != table.keyEnd(); ++it) {
        const QString &code = *it;
        if (code.size() > head.size() && code.at(head.size()) == separator && code.startsWith(head))
            return true;
    }
    return false;
}

// A hash index of one code table, for the look-ups of every keystroke. It
// holds a shallow copy of the table it was built from, and its keys are views
// of that copy's codes: any change to the table detaches the table from the
// copy, and the next look-up builds the index again, so the index always
// answers as the table does.
template <typename V>
class CodeIndex
{
public:
    // lookUpCode(table, code).
    int value(const QMap<QString, V> &table, QStringView code) const
    {
        refresh(table);
        return m_values.value(code, 0);
    }

    // hasCodeStartingWith(table, head, '-').
    bool hasCodeStartingWithDash(const QMap<QString, V> &table, QStringView head) const
    {
        refresh(table);
        return m_dashHeads.contains(head);
    }

private:
    void refresh(const QMap<QString, V> &table) const
    {
        if (m_source.isSharedWith(table))
            return;
        m_values.clear();
        m_dashHeads.clear();
        m_source = table;
        m_values.reserve(m_source.size());
        for (auto it = m_source.cbegin(); it != m_source.cend(); ++it) {
            const QStringView code(it.key());
            m_values.insert(code, static_cast<int>(it.value()));
            for (int i = 0; i < code.size(); ++i) {
                if (code.at(i) == QLatin1Char('-'))
                    m_dashHeads.insert(code.left(i));
            }
        }
    }

    mutable QMap<QString, V> m_source;
    mutable QHash<QStringView, int> m_values;
    mutable QSet<QStringView> m_dashHeads;
};

// The content-word preset: "feature" FTR, "trailer" TLR, "teaser" TSR,
// "promo" PRO, "test" TST, "rating" RTG-F, "short" SHR, "advertisement" ADV,
// "transitional" XSN, "psa" PSA, "policy" POL (exact, case-sensitive); any
// other word gives FTR. The code is contentTypeList().code(value).
CONTENT_TYPE contentTypeForWord(const QString &word);

} // namespace naming
