#include "window_look.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace itemed {

void ЗадатьШрифтОкна(QWidget* окно) {
    // Liberation Sans has the Cyrillic letters and is narrow enough for the fixed caption widths;
    // Windows has Arial instead, whose letters have the same widths.
    QFont шрифт;
    шрифт.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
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

QRect МестоОкна(const QRect& экран, const QSize& клиент, const QMargins& рамка) {
    const int ширина = клиент.width() + рамка.left() + рамка.right();
    const int высота = клиент.height() + рамка.top() + рамка.bottom();
    const int лево = экран.left() + std::max(0, (экран.width() - ширина) / 2);
    const int верх = экран.top() + std::max(0, (экран.height() - высота) / 2);
    return {QPoint(лево + рамка.left(), верх + рамка.top()), клиент};
}

}  // namespace itemed
