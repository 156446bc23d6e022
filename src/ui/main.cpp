#include "file/std_streams.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Qt writes its warnings to descriptor 2; closed, it would be the item file's.
    if (!itemed::ОткрытьСтандартныеПотоки()) return 127;
    QApplication app(argc, argv);
    // The main window lives until the program ends: its model closes the item file then, also when
    // the window was closed by its title bar while the help window stayed open.
    itemed::Form1 окно;
    окно.show();
    return app.exec();
}
