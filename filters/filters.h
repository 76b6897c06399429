// The four filter records an encoding profile carries.
#ifndef FILTERS_FILTERS_H
#define FILTERS_FILTERS_H

#include "filters/filter_burn.h"
#include "filters/filter_color.h"
#include "filters/filter_lead_trail.h"
#include "filters/filter_overlay.h"

#endif
