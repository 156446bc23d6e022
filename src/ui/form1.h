#pragma once
// The main window: a thin view over the editor model. Each button passes the boxes' texts to the
// model and applies what it answers; the window never touches the item file.

#include "edit/editor.h"
#include "form3.h"
#include "messages.h"

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLineEdit;
class QListWidgetItem;

namespace Ui {
class Form1;
}

namespace itemed {

// The application title: the caption of every window and the title of every message box.
QString ЗаголовокПрограммы();

// The separators of the user's locale, which decide what the model takes for a number.
ЧисловойФормат СистемныйФормат();

class Form1 final : public QWidget {
    Q_OBJECT
public:
    // `модель` null: a model on the real file system with the system's number format.
    // `извещатель` null: message boxes; otherwise it must outlive the window.
    explicit Form1(std::unique_ptr<Редактор> модель = nullptr, Извещатель* извещатель = nullptr,
                   QWidget* parent = nullptr);
    ~Form1() override;

    Редактор& Модель() { return *модель_; }
    QString Заголовок() const { return заголовок_; }
    // The folder list's current folder: the one "Выбрать" opens.
    QString ТекущаяПапка() const { return папка_; }
    // Makes `папка` the folder list's current folder (a double click on it does the same). A folder
    // that cannot be read is named in a warning and both lists stay as they were.
    bool ПерейтиВПапку(const QString& папка);
    bool ПерейтиВПапку(const QString& папка, const QString& еслиНеЧитается);
    // The open help window, if any.
    Form3* Справка() const { return справка_; }
    // The box of a row of the parameter table (`Параметры`), or the name box for РядНазвания.
    QLineEdit* ПолеРяда(int ряд) const;
    // Places the window so that, with a frame of `рамка` around its client area, it is centred on
    // its screen.
    void Центрировать(const QMargins& рамка);

    // Event handlers.
    void cbКаталогClick();
    void cbСНачалаClick();
    void cbДалееClick();
    void cbЗаписьClick();
    void cbСправкаClick();
    void cbВыходClick();
    void Drive1Change(int номер);
    void Dir1Open(QListWidgetItem* пункт);

protected:
    bool event(QEvent* событие) override;
    bool eventFilter(QObject* объект, QEvent* событие) override;

private:
    void Применить(const Ответ& ответ);
    void ОчиститьПоля();
    void Вывести(const ВидВещи& вид);
    void ЗаполнитьДиски();
    QStringList Диски() const;  // the roots the drive list offers
    void ПоказатьДискПапки();
    void Известить(const QString& текст, Значок значок);

    std::unique_ptr<Ui::Form1> ui;
    std::array<QLineEdit*, ЧислоПараметров> поляПараметров_{};  // the boxes by row of `Параметры`
    std::unique_ptr<Редактор> модель_;
    std::unique_ptr<Извещатель> своёОкноСообщений_;
    Извещатель* извещатель_ = nullptr;
    QString заголовок_;
    QString папка_;
    QPointer<Form3> справка_;
    bool центрированСРамкой_ = false;
};

}  // namespace itemed
