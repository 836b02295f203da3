// The program's own texts, in CP866, written here as UTF-8 literals and
// encoded at compile time. Each is used byte for byte; "\n" is a line end.
// Texts that surround a number are split into the parts before and after it.
#pragma once

#include "charset/cp866.h"

namespace loadsplit {

namespace texts {

// The dialogue.
inline constexpr auto kPrompt = CP866("Введите имя файла без расширения .txt:  ");
// The file name goes between the two halves, so the space at the end of this one and at the start
// of the next must stay.
inline constexpr auto kNoFileBefore = CP866("Нет файла с именем ");
inline constexpr auto kNoFileAfter = CP866(" Файл будет создан");
// Begins with its own line end, so it starts a new line whatever was printed before it.
inline constexpr auto kSavedIn = CP866("\nРезультат сохранён в файле ");

// A solution block.
inline constexpr auto kSolutionBefore = CP866("Решение ");
// Closes the heading after the solution's number: "Решение 1 : " and a line end.
inline constexpr auto kSolutionAfter = CP866(" : \n");
inline constexpr auto kFirstPart = CP866("Первая часть : \n");
inline constexpr auto kFirstMass = CP866("Масса первой части  m1 = ");
inline constexpr auto kSecondPart = CP866("Вторая часть : \n");
inline constexpr auto kSecondMass = CP866("Масса второй части  m1 = ");

// The report block of the scratch file.
inline constexpr auto kTaskStatement = CP866(
    "Имеется  набор  грузов в количестве от 25 до 30 штук включительно,\n"
    "при этом каждый груз имеет свой порядковый номер и массу от 1 до 900 кг,\n"
    "заданную  с  точностью  три  знака   после запятой.\n"
    "Необходимо разделить этот   набор  грузов  на  две  равные  по  массе  части,\n"
    "а  если  это невозможно, то на две части с минимальной разницей в массе.\n"
    "Исходные данные содержатся в обыкновенном текстовом файле, \n"
    "где первая строка - число, содержащее количество грузов,\n"
    "а последующие строки - массы грузов по возрастанию порядковых номеров.\n");
inline constexpr auto kElementsBefore = CP866("Всего элементов:   ");
inline constexpr auto kFoundBefore = CP866("Найдено ");
inline constexpr auto kFoundAfter = CP866(" решений.\n");
// Two spaces follow the word here and three in kViewedConsoleBefore. The file and the console
// differ in that byte, so the two constants can't be merged.
inline constexpr auto kViewedFileBefore = CP866("Просмотрено  ");
inline constexpr auto kViewedFileOf = CP866("  сочетаний  из   ");
inline constexpr auto kTimeBefore = CP866("Время выполнения (c) = ");  // Latin "c"

// The console summary.
inline constexpr auto kAlgorithmName = CP866("Первый алгоритм нахождения сочетаний.\n");
inline constexpr auto kViewedConsoleBefore = CP866("Просмотрено   ");
inline constexpr auto kViewedConsoleOf = CP866("  сочетаний  из   ");

// Messages of the program's own, on standard error.
inline constexpr auto kErrorPrefix = CP866("Ошибка: ");
inline constexpr auto kWarningPrefix = CP866("Предупреждение: ");
inline constexpr auto kFileQuoted = CP866("файл \"");
inline constexpr auto kQuoteEnd = CP866("\": ");
inline constexpr auto kCannotCreateLoads = CP866("не удалось создать файл грузов.");
inline constexpr auto kCannotOpenLoads = CP866("не удалось прочитать файл грузов.");
inline constexpr auto kEmptyLoads = CP866("файл пуст.");
inline constexpr auto kBadCount =
    CP866("первое значение должно быть целым числом грузов от 1 до 100.");
inline constexpr auto kCountTooLarge = CP866("число грузов больше 100.");
inline constexpr auto kNegativeCount = CP866("число грузов отрицательно.");
inline constexpr auto kNoUsableLoad = CP866("в файле нет ни одного пригодного груза.");
inline constexpr auto kStoppedAtLoad = CP866("масса груза ");
inline constexpr auto kQuoteOpen = CP866(" (\"");
inline constexpr auto kQuoteClose = CP866("\")");
inline constexpr auto kCommaBefore = CP866("; дробная часть пишется через точку: у груза ");
inline constexpr auto kCommaTaken = CP866(" взято ");
// Told once a run, each naming the first load it is true of.
inline constexpr auto kDecimalCommaBefore =
    CP866("десятичная запятая прочитана как точка, впервые у груза ");
inline constexpr auto kCutDecimalsBefore = CP866(
    "массы берутся с точностью до грамма: цифры после третьего знака после точки отброшены, "
    "впервые у груза ");
inline constexpr auto kLeftOverBefore =
    CP866("в файле больше масс, чем указано в его начале: не используются ещё ");
inline constexpr auto kLeftOverAtLeast = CP866("не меньше ");
inline constexpr auto kTypedExtensionBefore = CP866("файла \"");
inline constexpr auto kTypedExtensionLoads = CP866("\" нет; файлом грузов взят \"");
inline constexpr auto kTypedExtensionResult = CP866("\", результат будет в \"");
inline constexpr auto kStoppedReason =
    CP866(" отсутствует, не читается как число или равна нулю; используются грузов: ");
inline constexpr auto kStoppedOf = CP866(" из ");
inline constexpr auto kMassTooLarge =
    CP866("масса слишком велика (допустимо не более 214748.364 кг по модулю): груз ");
inline constexpr auto kCannotCreateScratch =
    CP866("не удалось создать или записать рабочий файл \"outdos\" в текущем каталоге.");
inline constexpr auto kCannotCreateResult = CP866("не удалось создать файл результата.");
// The result is in place, but the scratch file stays: the user should know
// it holds the space, and may remove it.
inline constexpr auto kScratchNotRemoved = CP866(
    "результат записан, но рабочий файл \"outdos\" удалить не удалось; его можно удалить "
    "вручную.");
inline constexpr auto kCannotWriteResult =
    CP866("не удалось записать файл результата или дать ему его имя");
inline constexpr auto kUnwrittenRemoved =
    CP866("; рабочий файл \"outdos\" и недописанный результат удалены.");
// The whole result was written; only the rename that gives it its name failed.
inline constexpr auto kCannotPlaceResult =
    CP866("результат записан полностью, но дать ему имя этого файла не удалось");
inline constexpr auto kWrittenRemoved =
    CP866("; рабочий файл \"outdos\" и записанный результат удалены.");
// What a failed run could not remove, after the failure and its reason; each
// file with the reason in brackets.
inline constexpr auto kLeftBehindBefore = CP866(" Не удалось удалить ");
inline constexpr auto kScratchLeft = CP866("рабочий файл \"outdos\" в текущем каталоге (");
inline constexpr auto kTemporaryLeft = CP866("временный файл результата \"");
inline constexpr auto kTemporaryLeftReason = CP866("\" (");
inline constexpr auto kLeftReasonEnd = CP866(")");
inline constexpr auto kLeftBetween = CP866(" и ");
inline constexpr auto kScratchRemovedAlone = CP866(" Рабочий файл \"outdos\" удалён.");
inline constexpr auto kTemporaryRemovedAlone = CP866(" Временный файл результата удалён.");
// The result is in place, but the system could not say that its name is on the disk.
inline constexpr auto kResultNameNotSynced = CP866(
    "результат записан, но система не подтвердила, что его имя уже на диске; при отключении "
    "питания в ближайшие секунды он может пропасть.");
inline constexpr auto kMissingFolderBefore = CP866(" Причина: нет каталога \"");

inline constexpr auto kFolderBusy = CP866(
    "в текущем каталоге уже идёт другой запуск программы (рабочий файл \"outdos\" занят); "
    "дождитесь его окончания или запустите программу в другом каталоге.");
inline constexpr auto kNoBaseName =
    CP866("ввод закончился раньше, чем было введено имя файла; ничего не сделано.");
// A typed name that names a folder and nothing in it.
inline constexpr auto kOnlyAFolderBefore = CP866("пустое базовое имя после каталога \"");
inline constexpr auto kOnlyAFolderAfter = CP866("\"; ничего не сделано.");
// A name whose last part is "." or "..", and one that holds a control byte,
// typed or given as the argument; each ends with the caller's end of the
// sentence.
inline constexpr auto kBaseNameQuoted = CP866("базовое имя \"");
inline constexpr auto kTypedNameQuoted = CP866("введённое имя файла \"");
inline constexpr auto kDotFolderAfter =
    CP866("\" называет каталог, а не файл: оно оканчивается каталогом \".\" или \"..\"");
inline constexpr auto kControlByteOne = CP866("\" содержит управляющий знак: ");
inline constexpr auto kControlBytesFirst = CP866("\" содержит управляющие знаки, первый из них: ");
inline constexpr auto kControlByteCode = CP866("-й байт имени, код 0x");
inline constexpr auto kControlByteShownOne = CP866(" (в кавычках он показан как \"?\")");
inline constexpr auto kControlBytesShownMany = CP866(" (в кавычках они показаны как \"?\")");
inline constexpr auto kNothingDone = CP866("; ничего не сделано.");
inline constexpr auto kTypedNameTooLongBefore = CP866("введённое имя файла длиннее ");
inline constexpr auto kTypedNameTooLongAfter =
    CP866(" байт, самого длинного пути, который принимает система; ничего не сделано.");
inline constexpr auto kOutOfMemory = CP866("не хватило памяти; выполнение прервано");
inline constexpr auto kOutOfMemoryRemoved =
    CP866(", рабочий файл \"outdos\" и недописанный результат удалены.");
inline constexpr auto kFileLeftBefore = CP866("файл \"");
// A run adds that its result is written all the same; --help and --version end the sentence.
inline constexpr auto kOutputFailed = CP866("не удалось вывести текст на стандартный вывод");
inline constexpr auto kResultWrittenAnyway = CP866("; файл результата записан.");

// Why a file operation failed, after the message that names the file.
inline constexpr auto kReasonBefore = CP866(" Причина: ");
inline constexpr auto kReasonNoSpace = CP866("нет места на диске");
inline constexpr auto kReasonNoPermission = CP866("нет прав доступа");
inline constexpr auto kReasonReadOnly = CP866("файловая система доступна только для чтения");
inline constexpr auto kReasonMissing = CP866("нет такого файла или каталога");
inline constexpr auto kReasonIsFolder = CP866("на этом месте каталог");
inline constexpr auto kReasonNameTooLong = CP866("слишком длинное имя");
inline constexpr auto kReasonExists = CP866("файл с таким именем появился во время работы");
inline constexpr auto kReasonNotRegular =
    CP866("это не обычный файл (устройство, канал или сокет)");
inline constexpr auto kReasonLinkLoop = CP866("символические ссылки на пути образуют петлю");
inline constexpr auto kReasonDanglingLink =
    CP866("это символическая ссылка на несуществующий файл");
inline constexpr auto kReasonHeldOpen =
    CP866("файл открыт другой программой; закройте её и запустите программу снова");
inline constexpr auto kReasonOthersInStickyFolder = CP866(
    "прежний файл принадлежит другому пользователю, а в этом каталоге заменять файл может только "
    "его владелец (бит sticky)");
inline constexpr auto kReasonImmutable =
    CP866("прежний файл защищён от изменения и замены (атрибут i, chattr +i)");
inline constexpr auto kReasonAppendOnly =
    CP866("прежний файл можно только дописывать, но не заменить (атрибут a, chattr +a)");
inline constexpr auto kReasonFolderImmutable = CP866(
    "каталог защищён от изменения: в нём нельзя создать, переименовать или удалить файл "
    "(атрибут i, chattr +i)");
inline constexpr auto kReasonFolderAppendOnly = CP866(
    "в каталог можно только добавлять файлы, но не переименовывать и не удалять их "
    "(атрибут a, chattr +a)");
inline constexpr auto kReasonFileTooLarge = CP866(
    "файл больше наибольшего, который позволяют файловая система или ограничение процесса "
    "(ulimit -f)");
// Names Windows cannot hold.
inline constexpr auto kReasonForbiddenCharacter =
    CP866("в имени есть знак, недопустимый в именах файлов Windows (\" * < > ? |)");
inline constexpr auto kReasonReservedName =
    CP866("это имя устройства Windows (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9)");
inline constexpr auto kReasonNotInCodePage = CP866(
    "в кодовой странице консоли нет букв этого имени, и она передала вместо них \"?\"; "
    "наберите имя в консоли с кириллицей (chcp 866) или укажите его в командной строке");
inline constexpr auto kReasonOther = CP866("ошибка ввода-вывода");

// The refusal of a listing the disk cannot hold.
inline constexpr auto kNoRoomBefore = CP866("решения не поместятся на диске: решений ");
inline constexpr auto kAtLeast = CP866("не меньше ");
inline constexpr auto kNoRoomNeeded = CP866(", нужно ");
// What the need is for: both files on one disk, or the one whose disk is short.
inline constexpr auto kNoRoomForBoth = CP866(" на рабочий файл и результат вместе");
inline constexpr auto kNoRoomForScratch = CP866(" на рабочий файл");
inline constexpr auto kNoRoomForResult = CP866(" на файл результата");
inline constexpr auto kNoRoomFree = CP866(", а свободно только ");
inline constexpr auto kNoRoomFreeThere = CP866(", а на его диске свободно только ");
// The refusal of a listing larger than the largest file a folder takes.
inline constexpr auto kTooLargeBefore = CP866("решения не поместятся в один файл: решений ");
inline constexpr auto kTooLargeForEach = CP866(" на каждый из двух файлов");
inline constexpr auto kTooLargeLargest = CP866(", а файл может быть не больше ");
inline constexpr auto kTooLargeByProcess =
    CP866(" (ограничение размера файла для процесса, ulimit -f)");
inline constexpr auto kTooLargeByFileSystem = CP866(" (предел файловой системы)");
inline constexpr auto kNoRoomLeast = CP866(". Наименьшая разница масс частей: ");
inline constexpr auto kKilograms = CP866(" кг");
inline constexpr auto kNoRoomExample = CP866(". Одно из лучших разбиений, первая часть: грузы ");
inline constexpr auto kBytes = CP866(" байт");
// Powers of 1024, as df -h counts them.
inline constexpr auto kKibibytes = CP866(" КиБ");
inline constexpr auto kMebibytes = CP866(" МиБ");
inline constexpr auto kGibibytes = CP866(" ГиБ");
inline constexpr auto kTebibytes = CP866(" ТиБ");
inline constexpr auto kPebibytes = CP866(" ПиБ");
inline constexpr auto kExbibytes = CP866(" ЭиБ");
inline constexpr auto kZebibytes = CP866(" ЗиБ");
inline constexpr auto kYobibytes = CP866(" ЙиБ");

// The summary: the answer about a loads file on standard output, and nothing written.
inline constexpr auto kSummaryLeast = CP866("Наименьшая разница масс частей: ");
inline constexpr auto kSummarySolutions = CP866("Решений (наилучших разбиений): ");
inline constexpr auto kSummaryViewed = CP866("Просмотрено сочетаний: ");
inline constexpr auto kSummaryDivision = CP866("Одно из лучших разбиений:\n");
inline constexpr auto kSummaryFirstPart = CP866("  первая часть: ");
inline constexpr auto kSummarySecondPart = CP866("  вторая часть: ");
inline constexpr auto kSummaryLoads = CP866("грузы ");
inline constexpr auto kSummaryNoLoads = CP866("ни одного груза");
inline constexpr auto kSummaryMass = CP866("; масса ");
// A summary never makes the loads file a run would fill with random masses.
inline constexpr auto kSummaryMakesNoLoads =
    CP866(" Сводка не создаёт файл грузов: файл со случайными массами создаёт запуск без -s.");
inline constexpr auto kSummaryExtensionEnd = CP866("\".");

// The progress line of a long run, on a terminal only.
inline constexpr auto kLeastDifference = CP866("Поиск наименьшей разницы масс: ");
inline constexpr auto kCounting = CP866("Подсчёт решений: ");
inline constexpr auto kWritingSolutions = CP866("Запись решений: ");
inline constexpr auto kRemovingScratch = CP866("Удаление рабочего файла: ");
inline constexpr auto kElapsedBefore = CP866("%, прошло ");
inline constexpr auto kElapsedAfter = CP866(" с");
inline constexpr auto kLeftBefore = CP866(", осталось ");

// Shown on a terminal during the key wait after the last line, and erased
// when the key comes.
inline constexpr auto kKeyHint = CP866("  (нажмите любую клавишу)");

}  // namespace texts

}  // namespace loadsplit
