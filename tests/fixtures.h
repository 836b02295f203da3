// Test support: what the end-to-end tests share. The program's fixed texts
// as readable UTF-8 (turn them into bytes with toCp866 or toCp1251), and the
// loads files that the tests run the program on.
#pragma once

#include <string>

// The prompt, two blanks and no line end.
inline constexpr char kPromptUtf8[] = "Введите имя файла без расширения .txt:  ";

// The eight lines of the task statement that open the report block.
inline constexpr char kTaskStatementUtf8[] =
    "Имеется  набор  грузов в количестве от 25 до 30 штук включительно,\n"
    "при этом каждый груз имеет свой порядковый номер и массу от 1 до 900 кг,\n"
    "заданную  с  точностью  три  знака   после запятой.\n"
    "Необходимо разделить этот   набор  грузов  на  две  равные  по  массе  части,\n"
    "а  если  это невозможно, то на две части с минимальной разницей в массе.\n"
    "Исходные данные содержатся в обыкновенном текстовом файле, \n"
    "где первая строка - число, содержащее количество грузов,\n"
    "а последующие строки - массы грузов по возрастанию порядковых номеров.\n";

// A loads file of `count` masses from 1 to 900 kg with three decimals, the
// same for the same seed.
std::string randomLoads(int count, unsigned seed);
