/*
 * Construction stores only the name; destruction has nothing of its own.
 */
#include "filters/dlgfilter.h"

DlgFilter::DlgFilter(QWidget *parent, const QString &name) : QWidget(parent), m_name(name) {}

DlgFilter::~DlgFilter() = default;
