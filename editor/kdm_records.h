// The KDM and certificate records live with the certificate database, which
// the editor's task and pages share.
#pragma once

#include "certificates/kdm_records.h"
