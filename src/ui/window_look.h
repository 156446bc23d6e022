#pragma once
// Fonts and colours shared by the three windows.

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;
class QGroupBox;

namespace itemed {

inline const QColor ТёмноСиний{0, 0, 128};
inline const QColor ТёмноКрасный{128, 0, 0};

// The face of every control without one of its own: a sans face with Cyrillic that Debian ships,
// at 8.25 points; controls marked bold in the form keep their weight.
void ЗадатьШрифтОкна(QWidget* окно);

// Text colour of one control (line edit text, label text, line colour).
void ЗадатьЦветТекста(QWidget* элемент, const QColor& цвет);

// Caption colour of a frame, without passing the colour on to the controls inside it.
void ЗадатьЦветЗаголовка(QGroupBox* рамка, const QColor& цвет);

// Where a window's client area goes so that the window with its frame (`рамка`, the window system's
// border and title bar around the client area) is centred on `экран`. A window larger than the screen
// keeps its top-left corner on the screen, so that its title bar can still be reached.
QRect МестоОкна(const QRect& экран, const QSize& клиент, const QMargins& рамка);

}  // namespace itemed
