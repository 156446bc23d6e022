#include "form1.h"

#include "folder_lists.h"
#include "form2.h"
#include "form3.h"
#include "input_limit.h"
#include "ui_form1.h"
#include "window_look.h"

#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QWindow>

namespace itemed {

QString ЗаголовокПрограммы() { return QStringLiteral("Редактор вещей сохраненной игры"); }

ЧисловойФормат СистемныйФормат() {
    const QLocale язык = QLocale::system();
    ЧисловойФормат формат;
    формат.ДесятичныйРазделитель = язык.decimalPoint().toStdString();
    формат.РазделительГрупп = язык.groupSeparator().toStdString();
    формат.ЗнакВалюты = язык.currencySymbol().toStdString();
    return формат;
}

Form1::Form1(std::unique_ptr<Редактор> модель, Извещатель* извещатель, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Form1>()), модель_(std::move(модель)), извещатель_(извещатель) {
    ui->setupUi(this);
    // Which box shows which field: the row order of `Параметры`.
    поляПараметров_ = {ui->tbДоспех,       ui->tbМаксУрон,     ui->tbМинУрон,       ui->tbКолГемм,
                       ui->tbНачПрочность, ui->tbТекПрочность, ui->tbЖизнь,         ui->tbМагия,
                       ui->tbАтака,        ui->tbОборона,      ui->tbОбзор,         ui->tbСлух,
                       ui->tbМолния,       ui->tbЯды,          ui->tbОгонь,         ui->tbДухи,
                       ui->tbСила,         ui->tbЛовкость,     ui->tbИнтеллект,     ui->tbТелосложение,
                       ui->tbТребСила,     ui->tbТребЛовкость, ui->tbТребИнтеллект, ui->tbТребТелосложение};
    if (!модель_) модель_ = std::make_unique<Редактор>(СистемныйФормат());
    заголовок_ = ЗаголовокПрограммы();
    setWindowTitle(заголовок_);
    if (!извещатель_) {
        своёОкноСообщений_ = std::make_unique<ОкноСообщений>(this, заголовок_);
        извещатель_ = своёОкноСообщений_.get();
    }

    ЗадатьШрифтОкна(this);
    ЗадатьЦветЗаголовка(ui->Frame1, ТёмноСиний);
    ЗадатьЦветЗаголовка(ui->Frame2, ТёмноСиний);
    ЗадатьЦветЗаголовка(ui->Frame9, ТёмноСиний);
    ЗадатьЦветТекста(ui->tbНазвание, ТёмноКрасный);

    // Every text box gets a limiter, so that program text shows whole in each; the form gives the
    // limits of the parameter boxes, the name box gets its own with each item shown.
    for (QLineEdit* поле : findChildren<QLineEdit*>())
        if (поле->objectName().startsWith(QLatin1String("tb")))
            ОграничитьВвод(поле, поле->property("МаксДлина").toInt());

    // The folder list has no handler of its own; a double click or Enter opens an entry.
    НастроитьСписокПапок(ui->Dir1);
    ui->Dir1->installEventFilter(this);
    ЗаполнитьДиски();
    папка_ = QDir::currentPath();
    QStringList подпапки;
    ПрочестьПапку(папка_, подпапки);
    ЗаполнитьСписокПапок(ui->Dir1, папка_, подпапки);
    ПоказатьДискПапки();

    connect(ui->cbКаталог, &QPushButton::clicked, this, &Form1::cbКаталогClick);
    connect(ui->cbСНачала, &QPushButton::clicked, this, &Form1::cbСНачалаClick);
    connect(ui->cbДалее, &QPushButton::clicked, this, &Form1::cbДалееClick);
    connect(ui->cbЗапись, &QPushButton::clicked, this, &Form1::cbЗаписьClick);
    connect(ui->cbСправка, &QPushButton::clicked, this, &Form1::cbСправкаClick);
    connect(ui->cbВыход, &QPushButton::clicked, this, &Form1::cbВыходClick);
    connect(ui->Drive1, &QComboBox::activated, this, &Form1::Drive1Change);
    connect(ui->Dir1, &QListWidget::itemDoubleClicked, this, &Form1::Dir1Open);

    // Centred on the screen. The frame is not known yet: this centres the client area, and the
    // window is centred again with its frame once the window system reports the frame.
    Центрировать(QMargins());
    ui->tbНайти->setFocus();
}

Form1::~Form1() = default;

void Form1::Центрировать(const QMargins& рамка) {
    setGeometry(МестоОкна(screen()->availableGeometry(), size(), рамка));
}

bool Form1::event(QEvent* событие) {
    // The frame of a new window is known once the window system has mapped it: at the showing on
    // some systems, at a later move or activation on others. Centre once, at the first of these.
    const auto вид = событие->type();
    if (!центрированСРамкой_ && (вид == QEvent::Show || вид == QEvent::Move || вид == QEvent::WindowActivate))
        if (const QWindow* окно = windowHandle(); окно && !окно->frameMargins().isNull()) {
            центрированСРамкой_ = true;
            Центрировать(окно->frameMargins());
        }
    return QWidget::event(событие);
}

QLineEdit* Form1::ПолеРяда(int ряд) const {
    if (ряд == РядНазвания) return ui->tbНазвание;
    if (ряд < 0 || ряд >= ЧислоПараметров) return nullptr;
    return поляПараметров_[static_cast<std::size_t>(ряд)];
}

void Form1::Известить(const QString& текст, Значок значок) { извещатель_->Показать(текст, значок); }

// --- the saved game's folder -------------------------------------------------------------------

void Form1::ЗаполнитьДиски() {
    const QSignalBlocker тихо(ui->Drive1);
    ui->Drive1->clear();
    for (const Диск& диск : СписокДисковИПрефиксов()) ui->Drive1->addItem(диск.Надпись, диск.Корень);
}

QStringList Form1::Диски() const {
    QStringList корни;
    for (int i = 0; i < ui->Drive1->count(); ++i) корни << ui->Drive1->itemData(i).toString();
    return корни;
}

void Form1::ПоказатьДискПапки() {
    const QSignalBlocker тихо(ui->Drive1);
    ui->Drive1->setCurrentIndex(ui->Drive1->findData(ДискПапки(Диски(), папка_)));
}

bool Form1::ПерейтиВПапку(const QString& папка) {
    return ПерейтиВПапку(папка,
                         QStringLiteral("Не удается открыть папку\n%1").arg(QDir::toNativeSeparators(папка)));
}

bool Form1::ПерейтиВПапку(const QString& папка, const QString& еслиНеЧитается) {
    QStringList подпапки;
    if (!ПрочестьПапку(папка, подпапки)) {
        Известить(еслиНеЧитается, Значок::Предупреждение);
        // Both lists stay where they were: the drive list too, if the choice came from it.
        ПоказатьДискПапки();
        return false;
    }
    папка_ = QDir::cleanPath(папка);
    ЗаполнитьСписокПапок(ui->Dir1, папка_, подпапки);
    // A drive mounted inside another one is shown by its own entry.
    ПоказатьДискПапки();
    return true;
}

void Form1::Drive1Change(int номер) {
    const QString корень = ui->Drive1->itemData(номер).toString();
    if (корень == ДискПапки(Диски(), папка_)) return;
    ПерейтиВПапку(корень,
                  QStringLiteral("Диск %1 не готов или не читается").arg(QDir::toNativeSeparators(корень)));
}

void Form1::Dir1Open(QListWidgetItem* пункт) {
    if (пункт) ПерейтиВПапку(пункт->data(РольПути).toString());
}

bool Form1::eventFilter(QObject* объект, QEvent* событие) {
    if (объект == ui->Dir1 && событие->type() == QEvent::KeyPress) {
        const int клавиша = static_cast<QKeyEvent*>(событие)->key();
        if (клавиша == Qt::Key_Return || клавиша == Qt::Key_Enter) {
            Dir1Open(ui->Dir1->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(объект, событие);
}

// --- the buttons -------------------------------------------------------------------------------

void Form1::cbКаталогClick() {
    std::unique_ptr<Form2> прогресс;
    // The folder list's path in the system's own form ("C:\\Игры\\save1" on Windows): the model
    // joins the file's name to it and its messages show it so.
    const Ответ ответ = модель_->ВыбратьПапку(QDir::toNativeSeparators(папка_).toStdString(), [&] {
        прогресс = std::make_unique<Form2>(this);
        прогресс->Показать(заголовок_);
    });
    // The progress window goes before any message, so a message box never hides behind it.
    прогресс.reset();
    Применить(ответ);
}

void Form1::cbСНачалаClick() { Применить(модель_->ИскатьСНачала(ui->tbНайти->text().toStdString())); }

void Form1::cbДалееClick() { Применить(модель_->НайтиДалее(ui->tbНайти->text().toStdString())); }

void Form1::cbЗаписьClick() {
    ТекстыПолей тексты;
    тексты.Название = ui->tbНазвание->text().toStdString();
    for (std::size_t r = 0; r < Параметры.size(); ++r)
        тексты.Значения[r] = поляПараметров_[r]->text().toStdString();
    Применить(модель_->Записать(тексты));
}

void Form1::cbСправкаClick() {
    if (!справка_) справка_ = new Form3();
    справка_->setWindowTitle(заголовок_);
    справка_->show();
    справка_->raise();
    справка_->activateWindow();
}

void Form1::cbВыходClick() {
    модель_->Закрыть();
    close();
}

// --- applying the model's answer ---------------------------------------------------------------

void Form1::Применить(const Ответ& ответ) {
    for (const auto& [строка, текст] : ответ.Дозаполнить)
        if (строка >= 0 && строка < ЧислоПараметров)
            ПоложитьТекст(ПолеРяда(строка), QString::fromStdString(текст));
    if (ответ.Вывести) Вывести(*ответ.Вывести);
    if (ответ.Известить) Известить(ТекстДляЭкрана(ответ.Известить->Текст("\n")), ответ.Известить->Значок);
    if (ответ.ОчиститьПоля) ОчиститьПоля();
    if (ответ.Фокус)
        if (QLineEdit* цель = ПолеРяда(*ответ.Фокус)) цель->setFocus(Qt::OtherFocusReason);
}

void Form1::ОчиститьПоля() {
    // Every box by its name prefix: the search box and the name box included. The enabled state
    // stays; a stored value the editor could not edit is gone, so the box is editable again.
    for (QLineEdit* поле : findChildren<QLineEdit*>())
        if (поле->objectName().startsWith(QLatin1String("tb"))) {
            поле->clear();
            поле->setReadOnly(false);
        }
}

void Form1::Вывести(const ВидВещи& вид) {
    if (auto* предел = ПределПоля(ui->tbНазвание)) предел->ЗадатьПредел(вид.МаксДлинаНазвания);
    ПоложитьТекст(ui->tbНазвание, QString::fromStdString(вид.Название));
    for (std::size_t r = 0; r < Параметры.size(); ++r) {
        QLineEdit* поле = поляПараметров_[r];
        const ПолеНаЭкране& что = вид.Поля[r];
        ПоложитьТекст(поле, QString::fromStdString(что.Текст));
        поле->setEnabled(что.Доступно);
        поле->setReadOnly(что.ТолькоЧтение);
    }
}

}  // namespace itemed
