// Gridwell: the main window is the program; closing it ends the program.

#include "app/mainwindow.h"
#include "app/windowguides.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gridwell"));

    gw::MainWindow window;
    QObject::connect(&window, &gw::MainWindow::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.start();
    gw::addWindowGuides(window);
    window.show();
    return app.exec();
}
