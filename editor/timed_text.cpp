#include "editor/timed_text.h"

bool s_timed_text_struct::load(QString *error)
{
    if (error)
        error->clear();
    return false;
}
