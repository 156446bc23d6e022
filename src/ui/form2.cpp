#include "form2.h"

#include "ui_form2.h"
#include "window_look.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QWindow>

namespace itemed {

Form2::Form2(QWidget* владелец)
    : QWidget(владелец, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::Form2>()) {
    ui->setupUi(this);
    ЗадатьШрифтОкна(this);
    ЗадатьЦветТекста(ui->Label1, ТёмноКрасный);
    setFixedSize(size());
}

Form2::~Form2() = default;

void Form2::Показать(const QString& заголовок) {
    setWindowTitle(заголовок);
    const QScreen* экран = parentWidget() ? parentWidget()->screen() : screen();
    QRect место(QPoint(), size());
    место.moveCenter(экран->geometry().center());
    setGeometry(место);
    show();
    raise();
    // A window system maps a new window asynchronously; paint only once it is on the screen. The
    // wait is bounded, so a window system that never confirms cannot hold the opening up.
    const QDeadlineTimer срок(500);
    while (windowHandle() && !windowHandle()->isExposed() && !срок.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace itemed
