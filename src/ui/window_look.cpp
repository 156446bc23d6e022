#include "window_look.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QPalette>
#include <QWidget>

namespace itemed {

void ЗадатьШрифтОкна(QWidget* окно) {
    // Liberation Sans has the Cyrillic letters and is narrow enough for the fixed caption widths.
    QFont шрифт(QStringLiteral("Liberation Sans"));
    шрифт.setStyleHint(QFont::SansSerif);
    шрифт.setPointSizeF(8.25);
    окно->setFont(шрифт);
}

void ЗадатьЦветТекста(QWidget* элемент, const QColor& цвет) {
    QPalette палитра = элемент->palette();
    for (auto роль : {QPalette::WindowText, QPalette::Text}) {
        палитра.setColor(QPalette::Active, роль, цвет);
        палитра.setColor(QPalette::Inactive, роль, цвет);
    }
    элемент->setPalette(палитра);
}

void ЗадатьЦветЗаголовка(QGroupBox* рамка, const QColor& цвет) {
    ЗадатьЦветТекста(рамка, цвет);
    // A palette passes to the children; theirs keep the system's colours.
    for (QWidget* ребёнок : рамка->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QPalette обычная = QApplication::palette(ребёнок);
        QPalette палитра = ребёнок->palette();
        for (auto группа : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (auto роль : {QPalette::WindowText, QPalette::Text})
                палитра.setColor(группа, роль, обычная.color(группа, роль));
        ребёнок->setPalette(палитра);
    }
}

}  // namespace itemed
