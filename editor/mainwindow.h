#pragma once

#include <QMainWindow>
#include <QString>

class QCloseEvent;

// Temporary stand-in for the task record until editor/task.h lands.
struct CTask {
    QString mode;
};

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(QWidget *parent, const QString &deviceType, const QString &mode);
    ~MainWindow() override;

    // Prepares the job: keeps the output path, reads the input task file
    // (empty: none). False after a failure already shown to the user.
    bool init(const QString &input, const QString &output);

    CTask *task = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pbOk_clicked();
    void on_pbCancel_clicked();

private:
    QString qsInputFile;
    QString qsOutputFile;
};
