# The name check of the window code, run on headers written here: every non-ASCII meta-object name
# is reported with its line, plain methods, nested types, comments and strings are not, and a file
# without such names passes.
#
#   cmake -DCHECKER=.../check_qt_names.cmake -DWORK=<scratch folder> -P qt_names_test.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

file(WRITE "${WORK}/bad.h" [=[
#pragma once
// class Комментарий : public QObject { Q_OBJECT };
namespace ns {
template <class T> class Шаблон;
enum class Вид { А, Б };
class Окно final : public QObject {
    Q_OBJECT
public:
    explicit Окно(QObject* parent = nullptr);
    void ОбычныйМетод();
    Q_INVOKABLE void Вызвать(int);
    struct Внутри { int Поле; };
signals:
    void изменилось(const std::string& s = "x;y");
    void changed();
public slots:
    void Обновить();
    void refresh() { auto f = [](int a) { return a; }; f(1); }
private Q_SLOTS:
    void ещё(int) const;
private:
    void Скрытый();
};
struct Гаджет {
    Q_GADGET
};
}
]=])

file(WRITE "${WORK}/good.h" [=[
class Good : public QObject {
    Q_OBJECT
public:
    void НеСлот();
    Q_SIGNAL void done();
signals:
    void changed(int значение);  // void плохо();
public Q_SLOTS:
    void refresh(const QString& текст = "Ё; void Плохо();");
private:
    int Поле;
};
class НеQt { void Метод(); };
]=])

set(failures "")

execute_process(COMMAND "${CMAKE_COMMAND}" -P "${CHECKER}" "${WORK}/bad.h"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(code EQUAL 0)
    string(APPEND failures "bad.h passed the check\n")
endif()
set(report "${out}${err}")
foreach(expected
        "bad.h:6: the class with Q_OBJECT \"Окно\""
        "bad.h:11: the function marked Q_INVOKABLE \"Вызвать\""
        "bad.h:14: the signal \"изменилось\""
        "bad.h:17: the slot \"Обновить\""
        "bad.h:20: the slot \"ещё\""
        "bad.h:24: the class with Q_GADGET \"Гаджет\"")
    string(FIND "${report}" "${expected}" at)
    if(at LESS 0)
        string(APPEND failures "not reported: ${expected}\n")
    endif()
endforeach()
foreach(innocent Комментарий Шаблон Вид ОбычныйМетод Внутри Скрытый refresh changed)
    string(FIND "${report}" "\"${innocent}\"" at)
    if(at GREATER_EQUAL 0)
        string(APPEND failures "reported although allowed: ${innocent}\n")
    endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -P "${CHECKER}" "${WORK}/good.h"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
    string(APPEND failures "good.h failed the check:\n${out}${err}\n")
endif()

if(failures)
    message(FATAL_ERROR "${failures}--- report on bad.h:\n${report}")
endif()
