// Where the main window first appears: centred on the screen with its frame. Neither the offscreen
// platform nor a bare X server draws a frame, so the frame margins are given.

#include "ui_test_support.h"
#include "window_look.h"

#include <QScreen>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

namespace itemed::test {
namespace {

struct Место {
    const char* Случай;
    QRect Экран;
    QSize Клиент;
    QMargins Рамка;  // left, top, right, bottom
    QRect Ждём;      // the client area
};

const Место Места[] = {
    // 1024 x 768 with a title bar of 23 and borders of 4: the frame is 752 x 656.
    {"title bar and borders", {0, 0, 1024, 768}, {744, 629}, {4, 23, 4, 4}, {140, 79, 744, 629}},
    {"no frame centres the client area", {0, 0, 1024, 768}, {744, 629}, {}, {140, 69, 744, 629}},
    {"second screen right of the first", {1920, 0, 1280, 1024}, {744, 629}, {4, 23, 4, 4}, {2188, 207, 744, 629}},
    {"screen below a top panel", {0, 32, 1920, 1048}, {744, 629}, {1, 30, 1, 1}, {588, 256, 744, 629}},
    {"uneven frame", {0, 0, 1000, 1000}, {744, 629}, {10, 40, 0, 0}, {133, 205, 744, 629}},
    // A screen smaller than the window: its title bar stays on the screen.
    {"window taller than the screen", {0, 0, 800, 570}, {744, 629}, {4, 23, 4, 4}, {28, 23, 744, 629}},
    {"window wider than the screen", {100, 0, 640, 800}, {744, 629}, {4, 23, 4, 4}, {104, 95, 744, 629}},
};

void PrintTo(const Место& м, std::ostream* os) { *os << м.Случай; }

class МестоОкнаТест : public ::testing::TestWithParam<Место> {};

TEST_P(МестоОкнаТест, ОкноСРамкойПоЦентру) {
    const Место& м = GetParam();
    EXPECT_EQ(МестоОкна(м.Экран, м.Клиент, м.Рамка), м.Ждём);
}

INSTANTIATE_TEST_SUITE_P(Экраны, МестоОкнаТест, ::testing::ValuesIn(Места), [](const auto& i) {
    std::string имя = i.param.Случай;
    for (char& c : имя)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return имя;
});

using РазмещениеОкна = ОкноТест;

TEST_F(РазмещениеОкна, ЦентрируетсяСРамкойКогдаОнаИзвестна) {
    Открыть();
    const QRect экран = окно->screen()->availableGeometry();
    // Shown without a frame (the offscreen platform has none): the client area is centred.
    EXPECT_EQ(окно->geometry(), МестоОкна(экран, QSize(744, 629), QMargins()));
    const QMargins рамка(4, 23, 4, 4);
    окно->Центрировать(рамка);
    const QRect сРамкой = окно->geometry().marginsAdded(рамка);
    EXPECT_EQ(окно->size(), QSize(744, 629));
    EXPECT_LE(std::abs(сРамкой.center().x() - экран.center().x()), 1);
    EXPECT_LE(std::abs(сРамкой.center().y() - экран.center().y()), 1);
}

}  // namespace
}  // namespace itemed::test
