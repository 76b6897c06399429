#include "certificates/kdm_records.h"

void kdmDefaultSettings(s_kdm_prop_struct &props)
{
    const QDateTime now = QDateTime::currentDateTime();
    props.startValidity = now;
    props.endValidity = now.addMonths(1);
    props.pictureWatermark = true;
    props.audioWatermark = 16;
    props.standard = 0;
    props.smpteCertSelection = 0;
}

void s_kdm_srv_struct::init()
{
    kdmName.clear();
    serverName.clear();
    certName.clear();
    certLocation.clear();
    cplName.clear();
    cplContentTitle.clear();
    dkdmName.clear();
    props.label.clear();
    props.annotation.clear();
    props.timeZone.clear();
    props.kdmDir.clear();
    props.cplDir.clear();
    props.kdmUuid.clear();
    props.dkdmDir.clear();
    kdmDefaultSettings(props);
    serverCerts.clear();
}
