#include "core/messages.h"

namespace sondrex {
namespace {

struct Row {
  const char* rus;
  const char* eng;
  const char* deu;
};

constexpr Row kRows[] = {
    {" * кнопка ??? выводит мини-справку по этой программе",
     " * button '???' opens mini help file",
     " * Die Taste ??? ruft den Programmkurzzübersicht auf"},
    {" начинаю обработку файла...",
     " begin processing...",
     " Beginn der Datenverarbeitung..."},
    {" ! файл конфигурации .ini содержит ошибочные данные",
     " ! configuration file contains erroneous data",
     " ! Konfigurationsdatei .ini hat fehlerhafte Daten"},
    {" * не указан исходный файл...",
     " * select source file...",
     " * Quelldatei ist nicht angegeben..."},
    {"Файл CSV/LOG/TXT или SL2/SL3,*.CSV;*.LOG;*.TXT;*.SL2;*.SL3;*.MP",
     "File CSV/LOG/TXT or SL2/SL3,*.CSV;*.LOG;*.TXT;*.SL2;*.SL3;*.MP",
     "Datei CSV/LOG/TXT oder SL2/SL3,*.CSV;*.LOG;*.TXT;*.SL2;*.SL3;*.MP"},
    {"Выберите папку для сохранения файлов:",
     "Select target folder:",
     "Den Ordner für die Dateiabspeicherung wählen:"},
    {" ! ошибка доступа к целевой папке...",
     " ! target folder access denied",
     " ! Zugrifffehler zum Zielordner..."},
    {" ! линуксовый перевод строк не поддерживается...",
     " ! Unix newlines style are not supported",
     " ! Linux-Zeilenvorschub wird nicht unterstützt.."},
    {" ! исходный файл без разделителей ';' или ','...",
     " ! source file without delimiters ';' or ','...",
     " ! Quellsdatei ohne Trennzeichen ';' oder ','..."},
    {" ! интервал обработки некорректный...",
     " ! selected interval # is incorrect...",
     " ! Intervall der Datenverarbeiung nicht korrekt..."},
    {" * обработка прервана пользователем",
     " * processing aborted by user",
     " * Datenverarbeitung durch den Nutzer abgebrochen"},
    {" * обработка прекращена",
     " * process stopped",
     " * Datenverarbeitung wurde eingestellt"},
    {" ! 3D канал не поддерживается форматом SL2...",
     " ! 3D channel is not supported in SL2...",
     " ! 3D-Kanal nicht vom SL2-Format unterstützt..."},
    {" ! ошибка создания папки для эхограмм...",
     " ! error creating target folder...",
     " ! Fehler beim Echogrammordnererstellung.."},
    {" * выполнено",
     " * done",
     " * Ausgeführt"},
    {" файл точек с координатами из полилиний успешно создан",
     " point file with the coordinates of the polylines created successfully",
     " Punktedatei mit den Koordinaten aus Polylinien wurde erfolgreich erstellt"},
    {" * полилиний с глубинами в исходном файле не найдено",
     " * polylines with depths in the source file is not found",
     " * Es wurden keine Polylinien mit den Tiefenangaben in der Quellsdatei gefunden"},
    {" ! сбой лога ",
     " ! log-file error ",
     " ! Log-Fehler"},
    {" файлы успешно созданы, выбрано точек ",
     " files successfully created, selected points ",
     " Dateien erfolgreich erstellt, ... Punkte gewählt "},
    {" пропуск снимка ",
     " skip scan # ",
     " Bildübergang"},
    {"Долгота;Широта;Глубина,м;Смещение,м;Спутники,шт;Точность HDOP,м",
     "Longitude;Latitude;Depth,m;Offset,m;Satellite,pc;HDOP,m",
     "Länge,Breite,Tiefe,m;Abweichung,m;Satelliten,Stk.;Genauigkeit HDOP,m"},
    {"потеряны спутники",
     "sattelites missing",
     "Satelliten verloren"},
    {"нулевая глубина",
     "zero depth",
     "Nulltiefe"},
    {"интервал соседних точек ",
     "distance beetween dots ",
     "Intervall zwischen 2 Nachbarpunkten "},
    {"количество спутников ",
     "ammout of sattelites ",
     "Satellitenanzahl "},
    {" ! запустите OziExplorer и загрузите карту требуемого района",
     " ! run OziExplorer and load appropriate target map",
     " ! OziExplorer starten und die notwendige Karte laden"},
    {" ! перепишите файл oziapi.dll в папку с программой или в системный каталог",
     " ! copy oziapi.dll in the program folder or system directory",
     " ! Die Datei oziapi.dll in den Programmordner oder Systemkatalog umspeichern"},
    {"Загрузите подходящую карту в Ози",
     "Load relevant map in OziExplorer",
     "Die passende Karte in Ozi laden"},
    {"Точка не находится на карте",
     "Point is not on the map",
     "Der Punkt ist nicht auf der Karte"},
    {" * для продолжения работы укажите исходный файл в польском",
     " * specify the source file in 'polish' format to continue",
     " * Zum Fortfahren die Quelldatei im MP-Format angeben"},
    {" ! файл занят другим приложением, чтение атрибутов невозможно",
     " ! file in use by another application, can't read attributes",
     " ! Datei von einer anderen Anwendung besetzt, Ablesen der Attribute nicht möglich"},
    {" ! лог-файл поврежден, есть пропуски или неполные строки",
     " ! log-file is corrupted, there are missing or incomplete lines",
     " ! Log-Datei beschädigt, lückenhaft oder hat unvollständige Zeilen"},
    {"точка",
     "dot",
     "Punkt"},
    {"строка",
     "line",
     "Zeile"},
    {" строк",
     " lines",
     " Zeilen"},
    {" в строке ",
     " in line ",
     " in der Zeile "},
    {" из ",
     " from ",
     " von "},
    {"по",
     "to",
     "bis"},
    {"оффсет ",
     "offset ",
     "Offset "},
    {" скан ",
     " scan ",
     " Scan "},
    {"Датчик",
     "Ducer",
     "Geber"},
    {" рыба?",
     " fish?",
     " Fisch?"},
    {" км/ч ",
     " km/h ",
     " km/h "},
    {" карта: читаю ",
     " map: reading ",
     " Karte: lese "},
    {" карта: сетка из # ячеек...",
     " map: grid of # cells...",
     " Karte: Raster aus # Zellen..."},
    {" карта: изобаты...",
     " map: contours...",
     " Karte: Tiefenlinien..."},
    {" карта: записываю файлы...",
     " map: writing files...",
     " Karte: schreibe Dateien..."},
    {" файлы карты успешно созданы, точек # , ячеек с глубиной # ",
     " map files successfully created, points # , cells with depth # ",
     " Kartendateien erfolgreich erstellt, Punkte # , Zellen mit Tiefe # "},
    {" ! нет точек глубин в ",
     " ! no depth points in ",
     " ! keine Tiefenpunkte in "},
    {" ! непригодные координаты в ",
     " ! unusable coordinates in ",
     " ! unbrauchbare Koordinaten in "},
    {" ! точки не перекрываются с другими файлами: ",
     " ! points do not overlap the other sources: ",
     " ! Punkte überlappen die anderen Quellen nicht: "},
    {" ! область карты слишком велика для памяти: # ячеек",
     " ! map extent too large for memory: # cells",
     " ! Kartenbereich zu groß für den Speicher: # Zellen"},
    {" ! исходный файл не прочитан: ",
     " ! source cannot be read: ",
     " ! Quelldatei nicht lesbar: "},
    {" ! файлы карты не записаны: ",
     " ! map files cannot be written: ",
     " ! Kartendateien nicht geschrieben: "},
    {" файлы точек успешно созданы, точек ",
     " point files successfully created, points ",
     " Punktdateien erfolgreich erstellt, Punkte "},
};
static_assert(std::size(kRows) == static_cast<size_t>(Msg::Count));

}  // namespace

bool MessageTable::apply(int32_t langId) {
  int column;
  switch (langId) {
    case kLangRus: column = 0; ducerWidth_ = -95; break;
    case kLangEng: column = 1; ducerWidth_ = -70; break;
    case kLangDeu: column = 2; ducerWidth_ = -95; break;
    default: return false;
  }
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row& r = kRows[i];
    texts_[i] = column == 0 ? r.rus : column == 1 ? r.eng : r.deu;
  }
  langId_ = langId;
  return true;
}

int32_t MessageTable::langIdFromCode(std::string_view code) {
  if (code == "RUS") return kLangRus;
  if (code == "ENG") return kLangEng;
  if (code == "DEU") return kLangDeu;
  return 0;
}

std::string_view MessageTable::codeFromLangId(int32_t langId) {
  switch (langId) {
    case kLangRus: return "RUS";
    case kLangEng: return "ENG";
    case kLangDeu: return "DEU";
    default: return "";
  }
}

}  // namespace sondrex
