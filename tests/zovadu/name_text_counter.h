// Counts the texts of names this test program writes, the library's
// included: X509_NAME_oneline texts and X509_NAME_print_ex texts, in all
// and of the names that hold a common name looked for. A test counts how
// often a step writes texts, where the cost would otherwise grow unseen.
#pragma once

#include <string>

namespace nametexts {

struct Counts {
    long oneLine = 0;
    long printed = 0;
};

// Starts the counts afresh; names whose common name is `cn` are also
// counted apart (none for an empty text).
void restart(const std::string &cn = std::string());

// The texts written since the last restart: of all names, and of those
// holding the common name looked for.
Counts all();
Counts ofCommonName();

} // namespace nametexts
