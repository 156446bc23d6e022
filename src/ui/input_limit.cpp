#include "input_limit.h"

#include <QLineEdit>

#include <algorithm>

namespace itemed {

ПределВвода::ПределВвода(QLineEdit* поле, int предел) : QValidator(поле), прежний_(поле->text()), предел_(предел) {
    // Runs after the line edit has accepted (or put back) a change, so it always holds the shown text.
    QObject::connect(поле, &QLineEdit::textChanged, this, [this](const QString& текст) { прежний_ = текст; });
}

QValidator::State ПределВвода::validate(QString& ввод, int& позиция) const {
    if (предел_ <= 0 || ввод.size() <= предел_) return Acceptable;
    const qsizetype n = ввод.size();
    // Longer than the limit. The previous text with one run removed is fine: a too-long value put
    // there by the program may be shortened step by step.
    if (n <= прежний_.size()) {
        qsizetype начало = 0;
        while (начало < n && ввод[начало] == прежний_[начало]) ++начало;
        qsizetype конец = 0;
        while (конец < n - начало && ввод[n - 1 - конец] == прежний_[прежний_.size() - 1 - конец]) ++конец;
        if (начало + конец >= n) return Acceptable;
    }
    // An insertion ends at the cursor; what follows it is the previous text's tail. Like a standard
    // max-length box, keep as much of the inserted text, from its start, as fits; refuse the edit if
    // none of it does.
    const qsizetype после = n - позиция;
    if (позиция < 0 || после < 0 || после > прежний_.size() || ввод.mid(позиция) != прежний_.right(после))
        return Invalid;
    const qsizetype голова = прежний_.size() - после;
    qsizetype общее = 0;
    while (общее < позиция && общее < голова && ввод[общее] == прежний_[общее]) ++общее;
    const qsizetype лишнее = n - предел_;
    if (позиция - общее <= лишнее) return Invalid;
    ввод.remove(позиция - лишнее, лишнее);
    позиция -= static_cast<int>(лишнее);
    return Acceptable;
}

ПределВвода* ОграничитьВвод(QLineEdit* поле, int предел) {
    auto* старый = ПределПоля(поле);
    auto* новый = new ПределВвода(поле, предел);
    поле->setValidator(новый);
    delete старый;
    return новый;
}

ПределВвода* ПределПоля(const QLineEdit* поле) {
    return const_cast<ПределВвода*>(dynamic_cast<const ПределВвода*>(поле->validator()));
}

int МаксДлина(const QLineEdit* поле) {
    const auto* п = ПределПоля(поле);
    return п ? п->Предел() : 0;
}

void ПоложитьТекст(QLineEdit* поле, const QString& текст) {
    // The validator sees the new text as "unchanged", so it never marks the box invalid, which would
    // stop the line edit from putting back the user's later too-long edits.
    if (auto* п = ПределПоля(поле)) п->прежний_ = текст;
    поле->setText(текст);
    // Shown from its start, like a value that was just loaded, not typed: a long number keeps its
    // leading digits in sight.
    поле->home(false);
}

}  // namespace itemed
