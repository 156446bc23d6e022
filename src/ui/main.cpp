#include "form1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The main window lives until the program ends: its model closes the item file then, also when
    // the window was closed by its title bar while the help window stayed open.
    itemed::Form1 окно;
    окно.show();
    return app.exec();
}
