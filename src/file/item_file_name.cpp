/*
 * Finds the item file name in any letter case and builds the refusal shown when a folder holds
 * more than one. ЭтоИмяФайлаВещей lowers only the candidate's ASCII capitals before comparing;
 * ИменаФайлаВещей filters a folder listing through it, then sorts for СтрокиНесколькоФайловВещей
 * to join.
 */
#include "item_file_name.h"
#include "utf8_path.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace itemed {

bool ЭтоИмяФайлаВещей(std::string_view имя) {
    const std::string_view образец = ИмяФайлаВещей;
    // The name is plain ASCII: no byte of a UTF-8 letter matches any of its letters.
    return имя.size() == образец.size() &&
           std::equal(имя.begin(), имя.end(), образец.begin(), [](char c, char малая) {
               // Only the candidate is lowered, so the pattern must stay lowercase: "ITEMS.000"
               // matches.
               return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == малая;
           });
}

std::vector<std::string> ИменаФайлаВещей(const std::string& папка) {
    namespace fs = std::filesystem;
    std::vector<std::string> имена;
    std::error_code код;
    // An error from opening or advancing ends the loop quietly, keeping the names found so far.
    for (fs::directory_iterator it(ПутьИзUtf8(папка), код), конец; !код && it != конец; it.increment(код)) {
        std::string имя = СтрокаПути(it->path().filename());
        if (!ЭтоИмяФайлаВещей(имя)) continue;
        std::error_code нет;
        const auto состояние = fs::status(it->path(), нет);  // follows a link
        // Broken links, unreadable entries and folders are skipped.
        if (нет || !fs::exists(состояние) || fs::is_directory(состояние)) continue;
        имена.push_back(std::move(имя));
    }
    // Sorting gives the message a fixed order.
    std::sort(имена.begin(), имена.end());
    return имена;
}

std::vector<std::string> СтрокиНесколькоФайловВещей(const std::string& папка,
                                                    const std::vector<std::string>& имена) {
    std::string список;
    // For {"ITEMS.000", "items.000"} this gives "ITEMS.000, items.000".
    for (const auto& имя : имена) список += (список.empty() ? "" : ", ") + имя;
    return {"В каталоге", папка,
            "несколько файлов вещей, имена которых различаются только регистром букв: " + список,
            "Неясно, какой из них принадлежит игре. Оставьте в папке один из них."};
}

}  // namespace itemed
