// zovadu: the finding of an ETM check for a record whose signer was not
// verified, and why (internal, C++ only).
#pragma once

#include <zovadu/dbcheck.h>
#include <zovadu/dbetm.h>

namespace zovadu {

// Adds the one finding for a record without a verified signer and returns
// 1 (0 when it cannot be added):
// - 2002 when a certificate of KeyInfo that the Signer names has a key whose
//   signatures the library verifies (at most DBETM_SIGNATURE_MAX bytes):
//   that key did not recover the signature value;
// - 1030 when the Signer names only certificates of larger keys, naming the
//   key's size: that says nothing of the signature;
// - else 2004, the signer missing, with why: the Signer's text is empty, or
//   cut (as earlier writers cut issuer texts past 511 bytes), or is the
//   one-line text of two issuers in KeyInfo, or names the issuer of a
//   certificate of its serial but for that name's length (its characters
//   given); otherwise the detail names the texts searched: the Signer's,
//   and the issuers of KeyInfo's certificates of its serial, or that
//   KeyInfo holds none of that serial, or none, and then what the Signer's
//   text alone tells (NameText::whyNamesNothing: a name of more
//   characters than names have, a one-line text read two ways). Without
//   memory for the reason, a fixed text says that no certificate is the
//   one named.
int addUnverifiedSigner(const dbetm *etm, dbcheck_list *results);

} // namespace zovadu
