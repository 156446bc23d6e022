#pragma once
// What the window tests share: a recorder in place of message boxes and a shown main window.

#include "common/item_fixture.h"
#include "edit/editor.h"
#include "file/item_file.h"
#include "file/utf8_path.h"
#include "form1.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace itemed::test {

// Types text key by key; QTest::keyClicks takes only ASCII.
inline void Набрать(QWidget* куда, const QString& текст) {
    for (QChar c : текст) {
        QTest::sendKeyEvent(QTest::Press, куда, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, куда, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A path as the window keeps it: Qt's form, with "/" as the separator ("C:/Users" on Windows).
inline QString QtПуть(const std::filesystem::path& путь) {
    return QDir::fromNativeSeparators(QString::fromStdString(СтрокаПути(путь)));
}

// A path as the window's messages show it: with the system's own separators.
inline QString ПутьВСообщении(const std::filesystem::path& путь) { return QDir::toNativeSeparators(QtПуть(путь)); }

struct Показанное {
    QString Текст;
    itemed::Значок Значок;
};

class Протокол final : public Извещатель {
public:
    void Показать(const QString& текст, Значок значок) override {
        Сообщения.push_back({текст, значок});
        if (ПриПоказе) ПриПоказе();
    }
    std::vector<Показанное> Сообщения;
    std::function<void()> ПриПоказе;  // runs while the message is up, to look at the window then
};

class ОкноТест : public ::testing::Test {
protected:
    void Открыть(std::unique_ptr<Редактор> модель = nullptr) {
        окно = std::make_unique<Form1>(std::move(модель), &протокол);
        окно->show();
        окно->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(окно.get()));
    }
    void TearDown() override {
        окно.reset();
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;  // a help window left open
    }

    QLineEdit* Поле(const char* имя) const { return окно->findChild<QLineEdit*>(QString::fromUtf8(имя)); }
    QPushButton* Кнопка(const char* имя) const { return окно->findChild<QPushButton*>(QString::fromUtf8(имя)); }
    void Нажать(const char* кнопка) { QTest::mouseClick(Кнопка(кнопка), Qt::LeftButton); }
    // Opens the game in `папка` the way a user does: the folder list, then "Выбрать".
    void ВыбратьИгру(const ВременнаяПапка& папка) {
        ASSERT_TRUE(окно->ПерейтиВПапку(QString::fromStdString(папка.Строка())));
        Нажать("cbКаталог");
    }

    Протокол протокол;
    std::unique_ptr<Form1> окно;
};

}  // namespace itemed::test
