#include "messages.h"

#include <QMessageBox>

namespace itemed {

ОкноСообщений::ОкноСообщений(QWidget* владелец, QString заголовок)
    : владелец_(владелец), заголовок_(std::move(заголовок)) {}

void ОкноСообщений::Показать(const QString& текст, Значок значок) {
    QMessageBox::Icon вид = QMessageBox::Information;
    if (значок == Значок::Предупреждение) вид = QMessageBox::Warning;
    if (значок == Значок::Ошибка) вид = QMessageBox::Critical;
    QMessageBox окно(вид, заголовок_, QString(), QMessageBox::Ok, владелец_);
    // Plain text: a folder or item name with "<" in it is shown as it is, never as markup.
    окно.setTextFormat(Qt::PlainText);
    окно.setText(текст);
    окно.exec();
}

QString ТекстДляЭкрана(const std::string& текст) {
    QString s = QString::fromStdString(текст);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

}  // namespace itemed
