// The small base of filter pages: the filter's name, a loading guard that
// keeps the change slots quiet while the page fills its controls, and the
// flag that allows the page to save its settings file.
#ifndef FILTERS_DLGFILTER_H
#define FILTERS_DLGFILTER_H

#include <QString>
#include <QWidget>

class DlgFilter : public QWidget
{
    Q_OBJECT

public:
    DlgFilter(QWidget *parent, const QString &name);
    ~DlgFilter() override;

    const QString &filterName() const { return m_name; }

    // While false the page writes nothing to its settings file.
    bool saveEnabled = true;

protected:
    bool m_loading = false;

private:
    QString m_name;
};

#endif
