#pragma once
// The index scan as a chain of byte-string searches, one search per marker, as the editor first did
// it: item N's first marker from the end of item N-1's second, then its second and third one after
// the other. Slow on some layouts (a third marker far away is searched for across the same bytes
// again by every item), but a plain reading of the rules; the one-pass scan must agree with it.

#include "file/item_index.h"
#include "common/string_search.h"
#include "file/search.h"

namespace itemed::test {

inline ИтогИндекса ИндексироватьПоиском(ИсточникБайтов& источник,
                                        std::size_t размерБуфера = std::size_t{1} << 20) {
    ИтогИндекса итог;
    std::int64_t размер = 0;
    if (auto ошибка = источник.Размер(размер)) {
        итог.Ошибка = ошибка;
        return итог;
    }
    ПоискСтроки просмотр(источник, размерБуфера);
    auto Сбой = [&итог](const ОшибкаВВ& ошибка) {
        итог.Ошибка = ошибка;
        итог.Записи.clear();
        return итог;
    };

    const std::string первая = Метка(НомерПервойВещи);
    const ИтогПоиска проверка = просмотр.НайтиСтроку(1, первая);
    if (проверка.Ошибка) return Сбой(проверка.Ошибка);
    if (!проверка.Найдено) {
        итог.Поврежден = true;
        return итог;
    }
    // From the first byte of that occurrence, so that item 521's first marker is that very one.
    std::int32_t p = проверка.Позиция - static_cast<std::int32_t>(первая.size());

    for (int номер = НомерПервойВещи; номер <= НомерПоследнейВещи; ++номер) {
        const std::string м = Метка(номер);
        const ИтогПоиска первый = просмотр.НайтиСтроку(p, м);
        if (первый.Ошибка) return Сбой(первый.Ошибка);
        if (!первый.Найдено) break;
        const ИтогПоиска второй = просмотр.НайтиСтроку(первый.Позиция, м);
        if (второй.Ошибка) return Сбой(второй.Ошибка);
        // An item without its second or third marker would point at the end of the file; it ends the scan.
        if (!второй.Найдено) break;
        const ИтогПоиска третий = просмотр.НайтиСтроку(второй.Позиция, м);
        if (третий.Ошибка) return Сбой(третий.Ошибка);
        if (!третий.Найдено) break;
        итог.Записи.push_back({первый.Позиция, третий.Позиция});
        // The next item's marker is looked for after this item's second marker, not its third.
        p = второй.Позиция;
        // A third marker that ends at the last byte leaves the file at its end: nothing after it.
        if (третий.Позиция - 1 == размер) break;
    }
    return итог;
}

}  // namespace itemed::test
