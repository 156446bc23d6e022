#pragma once
// The most characters the user may type or paste into a box. QLineEdit's own maxLength would also
// cut what the program puts into the box, and a stored 12345 must show whole in a four-character box,
// so the limit is a validator that judges only the user's edits.

#include <QString>
#include <QValidator>

class QLineEdit;

namespace itemed {

class ПределВвода final : public QValidator {
public:
    // `предел` 0: no limit.
    ПределВвода(QLineEdit* поле, int предел);

    int Предел() const { return предел_; }
    void ЗадатьПредел(int предел) { предел_ = предел; }

    // An insertion that would leave the text longer than the limit keeps only the start of the
    // inserted text that fits, and is refused when nothing fits; an edit that only deletes is
    // always taken, so a too-long value put there by the program can still be shortened.
    State validate(QString& ввод, int& позиция) const override;

private:
    friend void ПоложитьТекст(QLineEdit* поле, const QString& текст);
    QString прежний_;  // the text before the edit being judged
    int предел_;
};

// Installs the limiter on a box (replacing one installed before).
ПределВвода* ОграничитьВвод(QLineEdit* поле, int предел);
// The box's limiter, if one was installed.
ПределВвода* ПределПоля(const QLineEdit* поле);
// The limit in force: 0 when there is none.
int МаксДлина(const QLineEdit* поле);
// Text from the program: shown whole whatever its length, from its start (the cursor at the
// beginning), and the user may then shorten it.
void ПоложитьТекст(QLineEdit* поле, const QString& текст);

}  // namespace itemed
