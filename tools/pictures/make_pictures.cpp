// Draws the program's three pictures: the banner of the main window (290x115), the window icon
// (16x16; also 48x48 and 256x256 for the desktop menu) and the instruction page of the help window
// (656x633), and the Windows icon file that holds the three icon sizes. Usage: itemed-pictures FOLDER
// (run with QT_QPA_PLATFORM=offscreen; tools/make_pictures.sh does it all).

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

QFont Шрифт(const char* семейство, int пиксели, bool жирный = false, bool курсив = false) {
    QFont f(QString::fromLatin1(семейство));
    f.setPixelSize(пиксели);
    f.setBold(жирный);
    f.setItalic(курсив);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A straight sword pointing up-right, drawn around the origin.
void Меч(QPainter& p, double длина) {
    p.save();
    QLinearGradient сталь(-4, 0, 4, 0);
    сталь.setColorAt(0, QColor(150, 160, 175));
    сталь.setColorAt(0.5, QColor(245, 248, 252));
    сталь.setColorAt(1, QColor(120, 128, 140));
    QPainterPath клинок;
    клинок.moveTo(-4, 0);
    клинок.lineTo(-4, -длина * 0.72);
    клинок.lineTo(0, -длина * 0.8);
    клинок.lineTo(4, -длина * 0.72);
    клинок.lineTo(4, 0);
    клинок.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(сталь);
    p.drawPath(клинок);
    p.setBrush(QColor(200, 160, 40));
    p.drawRoundedRect(QRectF(-14, 0, 28, 5), 2, 2);  // guard
    p.setBrush(QColor(90, 50, 20));
    p.drawRect(QRectF(-2.5, 5, 5, длина * 0.16));  // grip
    p.setBrush(QColor(200, 160, 40));
    p.drawEllipse(QPointF(0, 7 + длина * 0.16), 4, 4);  // pommel
    p.restore();
}

void Камень(QPainter& p, QPointF центр, double r, QColor цвет) {
    QPainterPath грани;
    грани.moveTo(центр + QPointF(0, -r));
    грани.lineTo(центр + QPointF(r * 0.9, -r * 0.2));
    грани.lineTo(центр + QPointF(0, r));
    грани.lineTo(центр + QPointF(-r * 0.9, -r * 0.2));
    грани.closeSubpath();
    QRadialGradient блеск(центр + QPointF(-r * 0.3, -r * 0.4), r * 1.4);
    блеск.setColorAt(0, цвет.lighter(190));
    блеск.setColorAt(0.5, цвет);
    блеск.setColorAt(1, цвет.darker(170));
    p.setPen(QPen(цвет.darker(250), r > 6 ? 1.2 : 0.8));
    p.setBrush(блеск);
    p.drawPath(грани);
}

QImage Баннер() {
    QImage img(290, 115, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient фон(0, 0, 0, 115);
    фон.setColorAt(0, QColor(28, 34, 74));
    фон.setColorAt(1, QColor(70, 22, 40));
    p.fillRect(img.rect(), фон);
    p.setPen(QPen(QColor(200, 160, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 3, 284, 109));

    p.save();
    p.translate(52, 92);
    p.rotate(35);
    Меч(p, 95);
    p.restore();
    Камень(p, QPointF(30, 30), 10, QColor(200, 20, 40));
    Камень(p, QPointF(82, 36), 8, QColor(30, 90, 210));
    Камень(p, QPointF(24, 80), 7, QColor(30, 160, 70));

    p.setPen(QColor(240, 214, 130));
    p.setFont(Шрифт("Liberation Serif", 27, true));
    p.drawText(QRect(96, 14, 186, 40), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Редактор"));
    p.setFont(Шрифт("Liberation Serif", 27, true));
    p.drawText(QRect(96, 46, 186, 36), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("вещей"));
    p.setPen(QColor(220, 220, 235));
    p.setFont(Шрифт("Liberation Sans", 13, false, true));
    p.drawText(QRect(96, 84, 186, 20), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("сохраненной игры"));
    return img;
}

// Drawn on a 16 by 16 grid and scaled as a whole, outline included, so every size shows the same gem.
QImage Значок(int размер = 16) {
    QImage img(размер, размер, QImage::Format_RGB888);
    img.fill(QColor(28, 34, 74));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(размер / 16.0, размер / 16.0);
    Камень(p, QPointF(8, 8), 7, QColor(210, 30, 50));
    return img;
}

QImage Инструкция() {
    const QString заглавие = QStringLiteral("Как работать с редактором");
    const QString вступление = QStringLiteral(
        "Редактор меняет параметры вещей игры. Он не может узнать, какие вещи надеты на персонажа, а какие "
        "лежат в инвентаре, поэтому работать с ним нужно так:");
    const QStringList пункты = {
        QStringLiteral("В игре решите, какие вещи хотите изменить, и запишите их названия и несколько значений, "
                       "по которым их можно узнать."),
        QStringLiteral("Запустите редактор."),
        QStringLiteral("В списках дисков и папок выберите папку с сохраненной игрой (папка выбирается двойным "
                       "щелчком) и нажмите «Выбрать»."),
        QStringLiteral("Введите в поле поиска название вещи или его часть; большие и малые буквы не различаются. "
                       "В переведенных названиях встречаются латинские буквы, похожие на русские, поэтому лучше "
                       "вводить ту часть названия, которую нельзя прочесть иначе."),
        QStringLiteral("Нажмите «Искать с начала»."),
        QStringLiteral("Сравните показанные значения с записанными в игре. Если это другая вещь, нажмите "
                       "«Найти далее», и так до тех пор, пока не найдется нужная."),
        QStringLiteral("Измените любые значения, в том числе название. Большинство значений не больше 9999, "
                       "требования к силе, ловкости, интеллекту и телосложению не больше 255, число гемм не "
                       "больше 5. Большее значение заменяется наибольшим допустимым, а пустое поле оставляет "
                       "значение без изменений."),
        QStringLiteral("Нажмите «Записать параметры». Это нужно делать для каждой вещи: изменения нескольких "
                       "вещей потом вместе не записать."),
        QStringLiteral("Повторите всё с шага 3 или нажмите «Выход»."),
    };

    QImage img(656, 633, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(img.rect(), QColor(252, 248, 236));
    p.setPen(QPen(QColor(170, 140, 90), 2));
    p.drawRect(QRectF(4, 4, 648, 625));

    const int поле = 26, ширина = 656 - 2 * поле, отступНомера = 28;
    // The largest body size at which the whole page fits.
    for (int размер = 17; размер >= 10; --размер) {
        const QFont текст = Шрифт("Liberation Sans", размер);
        const QFont жирный = Шрифт("Liberation Sans", размер, true);
        const QFont крупный = Шрифт("Liberation Sans", размер + 5, true);
        const int промежуток = размер / 2 + 1;
        auto высота = [&](const QFont& f, int w, const QString& s) {
            return QFontMetrics(f).boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, s).height();
        };
        int всего = высота(крупный, ширина, заглавие) + промежуток * 2 + высота(жирный, ширина, вступление);
        for (const QString& s : пункты) всего += промежуток + высота(текст, ширина - отступНомера, s);
        if (всего > 633 - 2 * поле && размер > 10) continue;

        int y = поле + (633 - 2 * поле - всего) / 2;
        p.setPen(QColor(0, 0, 128));
        p.setFont(крупный);
        int h = высота(крупный, ширина, заглавие);
        p.drawText(QRect(поле, y, ширина, h), Qt::AlignHCenter | Qt::TextWordWrap, заглавие);
        y += h + промежуток * 2;
        p.setPen(QColor(128, 0, 0));
        p.setFont(жирный);
        h = высота(жирный, ширина, вступление);
        p.drawText(QRect(поле, y, ширина, h), Qt::TextWordWrap, вступление);
        y += h;
        p.setPen(QColor(20, 20, 20));
        for (int i = 0; i < пункты.size(); ++i) {
            y += промежуток;
            h = высота(текст, ширина - отступНомера, пункты[i]);
            p.setFont(жирный);
            p.drawText(QRect(поле, y, отступНомера, h), Qt::AlignLeft | Qt::AlignTop,
                       QString::number(i + 1) + '.');
            p.setFont(текст);
            p.drawText(QRect(поле + отступНомера, y, ширина - отступНомера, h), Qt::TextWordWrap, пункты[i]);
            y += h;
        }
        break;
    }
    return img;
}

// A Windows icon file with the images stored as PNG, as Windows reads them since Vista: a header,
// one directory entry per image, then the images. Sizes of 256 are written as 0.
bool ЗаписатьIco(const QList<QImage>& картинки, const QString& путь) {
    QList<QByteArray> данные;
    for (const QImage& к : картинки) {
        QByteArray png;
        QBuffer буфер(&png);
        буфер.open(QIODevice::WriteOnly);
        if (!к.save(&буфер, "PNG")) return false;
        данные << png;
    }
    QByteArray файл;
    const auto u16 = [&](quint16 v) { файл.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) { u16(quint16(v & 0xFFFF)), u16(quint16(v >> 16)); };
    u16(0), u16(1), u16(quint16(картинки.size()));
    quint32 место = 6 + 16 * quint32(картинки.size());
    for (qsizetype i = 0; i < картинки.size(); ++i) {
        файл.append(char(картинки[i].width() >= 256 ? 0 : картинки[i].width()));
        файл.append(char(картинки[i].height() >= 256 ? 0 : картинки[i].height()));
        файл.append(char(0)).append(char(0));
        u16(1), u16(32), u32(quint32(данные[i].size())), u32(место);
        место += quint32(данные[i].size());
    }
    for (const QByteArray& d : данные) файл += d;
    QFile выход(путь);
    return выход.open(QIODevice::WriteOnly) && выход.write(файл) == файл.size();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: itemed-pictures FOLDER\n");
        return 2;
    }
    const QDir папка(QString::fromLocal8Bit(argv[1]));
    const bool ok = Баннер().save(папка.filePath(QStringLiteral("banner.png"))) &&
                    Значок().save(папка.filePath(QStringLiteral("icon.png"))) &&
                    // The desktop's icon theme sizes for the menu entry.
                    Значок(48).save(папка.filePath(QStringLiteral("icon-48.png"))) &&
                    Значок(256).save(папка.filePath(QStringLiteral("icon-256.png"))) &&
                    Инструкция().save(папка.filePath(QStringLiteral("help.png"))) &&
                    // The Windows executable's icon (a resource of itemed.exe).
                    ЗаписатьIco({Значок(), Значок(48), Значок(256)}, папка.filePath(QStringLiteral("icon.ico")));
    if (!ok) std::fprintf(stderr, "cannot write the pictures into %s\n", argv[1]);
    return ok ? 0 : 1;
}
