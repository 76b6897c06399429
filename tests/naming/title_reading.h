#pragma once

// A plain reading of the naming convention's title check, written apart
// from the dialog's so that tests can hold the dialog's verdicts against it.

#include <QString>
#include <QStringList>

namespace naming_test {

// What the check takes from the dialog besides the title.
struct DialogState {
    bool immersiveSoundTyped = false; // the immersive-sound line edit holds text
    QString interiorAspectRatio;      // the interior ratio the dialog holds before the check
    QStringList customStudios;
    QStringList customFacilities;
};

struct Verdict {
    bool valid = false;
    QString sentence; // empty for an acceptance or a refusal without a sentence
};

enum class Reading {
    Convention, // the convention's check as it is written
    WithMends,  // the same with the dialog's deliberate differences
};

Verdict readTitle(const QString &title, Reading reading, const DialogState &state);

// What the dialog answers: the verdict of the reading with the mends; a
// refusal carries the convention's sentence or, where that has none, the
// sentence of the reading with the mends.
Verdict expectedVerdict(const QString &title, const DialogState &state);

} // namespace naming_test
