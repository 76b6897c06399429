/* zovadu: the namespace, message-type, key-type scope and forensic-flag URIs
 * of the ETM and KDM documents, and the host names the readers look for.
 *
 * Two values are this library's own, not a published standard's, and are
 * fixed here under the project's name:
 *  - DCI_URI_ETM_VENDOR, the root namespace of the library's own ETM
 *    flavour (flavour 3); a root namespace holding DCI_HOST_VENDOR reads
 *    as that flavour;
 *  - DCI_URI_KDM_SCOPE_VENDOR, the scope of the MDEK key type, which the
 *    published key-type scope does not list. */
#ifndef ZOVADU_DCI_URI_H
#define ZOVADU_DCI_URI_H

/* Host names tested by the flavour readers. */
#define DCI_HOST_SMPTE "www.smpte-ra.org"
#define DCI_HOST_INTEROP "www.digicine.com"
#define DCI_HOST_VENDOR "zovadu.lumoraeditor.invalid"

/* Document namespaces. */
#define DCI_URI_ETM_SMPTE "http://www.smpte-ra.org/schemas/430-3/2006/ETM"
#define DCI_URI_KDM_INTEROP "http://www.digicine.com/PROTO-ASDCP-KDM-20040311#"
#define DCI_URI_KDM_SMPTE "http://www.smpte-ra.org/schemas/430-1/2006/KDM"
#define DCI_URI_ETM_VENDOR "http://zovadu.lumoraeditor.invalid/schemas/2011/ETM"
#define DCI_URI_XMLENC "http://www.w3.org/2001/04/xmlenc#"
#define DCI_URI_XMLENC_RSA_OAEP "http://www.w3.org/2001/04/xmlenc#rsa-oaep-mgf1p"

/* The SMPTE KDM message type; the Interop KDM uses its namespace as its type. */
#define DCI_URI_KDM_MESSAGE_TYPE "http://www.smpte-ra.org/430-1/2006/KDM#kdm-key-type"

/* Key-type scopes: the published one (MDIK to FMAK and NULL) and this library's (MDEK). */
#define DCI_URI_KDM_SCOPE "http://www.smpte-ra.org/430-1/2006/KDM#kdm-key-type"
#define DCI_URI_KDM_SCOPE_VENDOR "http://zovadu.lumoraeditor.invalid/430-1/2011/KDM#kdm-key-type"

/* Forensic-marking flags; the channel flag is followed by "-" and two digits. */
#define DCI_URI_FLAG_AUDIO_DISABLE "http://www.smpte-ra.org/430-1/2006/KDM#mrkflg-audio-disable"
#define DCI_URI_FLAG_PICTURE_DISABLE "http://www.smpte-ra.org/430-1/2006/KDM#mrkflg-picture-disable"
#define DCI_URI_FLAG_AUDIO_ABOVE_CHANNEL "http://www.dcimovies.com/430-1/2006/KDM#mrkflg-audio-disable-above-channel"

#endif
