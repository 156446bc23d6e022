#include "input_limit.h"

#include <QLineEdit>

#include <algorithm>

namespace itemed {

ПределВвода::ПределВвода(QLineEdit* поле, int предел)
    : QValidator(поле), прежний_(поле->text()), предел_(предел) {
    // Runs after the line edit has accepted (or put back) a change, so it always holds the shown text.
    QObject::connect(поле, &QLineEdit::textChanged, this, [this](const QString& текст) { прежний_ = текст; });
}

QValidator::State ПределВвода::validate(QString& ввод, int&) const {
    if (предел_ <= 0 || ввод.size() <= предел_) return Acceptable;
    // Longer than the limit: let it through only if it is the previous text with one run removed.
    const qsizetype n = ввод.size();
    if (n > прежний_.size()) return Invalid;
    qsizetype начало = 0;
    while (начало < n && ввод[начало] == прежний_[начало]) ++начало;
    qsizetype конец = 0;
    while (конец < n - начало && ввод[n - 1 - конец] == прежний_[прежний_.size() - 1 - конец]) ++конец;
    return начало + конец >= n ? Acceptable : Invalid;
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
}

}  // namespace itemed
