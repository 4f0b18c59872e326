// Gridwell: the main window is the program; closing it ends the program.

#include "app/mainwindow.h"
#include "app/windowguides.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gridwell"));

    gw::MainWindow f1;
    QObject::connect(&f1, &gw::MainWindow::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    f1.start();
    gw::addWindowGuides(f1);
    f1.show();
    return app.exec();
}
