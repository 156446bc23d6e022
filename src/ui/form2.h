#pragma once
// The progress window shown while a saved game is indexed. The scan does not return to the event
// loop, so the window is painted once, before it starts.

#include <QWidget>

#include <memory>

namespace Ui {
class Form2;
}

namespace itemed {

class Form2 final : public QWidget {
    Q_OBJECT
public:
    // Owned by `владелец`, so it stays in front of it.
    explicit Form2(QWidget* владелец);
    ~Form2() override;

    // Sets the caption, centres the window on the screen, shows it and paints it at once.
    void Показать(const QString& заголовок);

private:
    std::unique_ptr<Ui::Form2> ui;
};

}  // namespace itemed
