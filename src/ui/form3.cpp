#include "form3.h"

#include "ui_form3.h"
#include "window_look.h"

#include <QScreen>

namespace itemed {

Form3::Form3() : ui(std::make_unique<Ui::Form3>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ЗадатьШрифтОкна(this);
    ЗадатьЦветТекста(ui->Line1, QColor(Qt::black));
    // A plain window has no default button; autoDefault only lets the focused button answer Enter,
    // as a focused button does on any desktop.
    ui->cbПонятно->setAutoDefault(true);
    ui->cbПонятно->setFocus();
    // At the top-left of the screen: the client area 4 pixels right of and 23 below its corner.
    const QPoint угол = screen()->geometry().topLeft() + QPoint(4, 23);
    setGeometry(QRect(угол, size()));
    connect(ui->cbПонятно, &QPushButton::clicked, this, &Form3::cbПонятноClick);
}

Form3::~Form3() = default;

void Form3::cbПонятноClick() { close(); }

}  // namespace itemed
