#pragma once
// The one way the window tells the user something: tests put a recorder in its place, the program
// uses a message box.

#include "edit/editor.h"

#include <QString>

class QWidget;

namespace itemed {

class Извещатель {
public:
    virtual ~Извещатель() = default;
    virtual void Показать(const QString& текст, Значок значок) = 0;
};

// A modal box with the application title, the icon, one OK button and the text as plain text. Every
// message of the window comes here with its final text.
class ОкноСообщений final : public Извещатель {
public:
    ОкноСообщений(QWidget* владелец, QString заголовок);
    void Показать(const QString& текст, Значок значок) override;

private:
    QWidget* владелец_;
    QString заголовок_;
};

// The core separates lines with CR LF; a Qt label wants plain line feeds.
QString ТекстДляЭкрана(const std::string& текст);

}  // namespace itemed
