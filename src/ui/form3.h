#pragma once
// The help window: the instruction picture and one button that closes it. It has no owner, so it
// outlives the main window.

#include <QWidget>

#include <memory>

namespace Ui {
class Form3;
}

namespace itemed {

class Form3 final : public QWidget {
    Q_OBJECT
public:
    Form3();
    ~Form3() override;

    void cbПонятноClick();

private:
    std::unique_ptr<Ui::Form3> ui;
};

}  // namespace itemed
