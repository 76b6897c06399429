#include "editor/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>

MainWindow::MainWindow(QWidget *parent, const QString &deviceType, const QString &mode)
    : QMainWindow(parent)
{
    Q_UNUSED(deviceType);
    task = new CTask;
    task->mode = mode;
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    auto *ok = new QPushButton(tr("Ok"), central);
    ok->setObjectName("pbOk");
    auto *cancel = new QPushButton(tr("Cancel"), central);
    cancel->setObjectName("pbCancel");
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    setCentralWidget(central);
    QMetaObject::connectSlotsByName(this);
}

MainWindow::~MainWindow()
{
    delete task;
}

bool MainWindow::init(const QString &input, const QString &output)
{
    qsInputFile = input;
    qsOutputFile = output;
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    qApp->exit(-1);
}

void MainWindow::on_pbOk_clicked()
{
    qApp->exit(0);
}

void MainWindow::on_pbCancel_clicked()
{
    qApp->exit(-1);
}
