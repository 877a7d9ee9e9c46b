/*
 * Assembles the help text as a single string. The language identifier selects one of three
 * built-in blocks, Lines joins the literals of that block with CRLF line ends, and HelpText then
 * appends a gap and three lines made from the system details the caller passes in. Nothing is kept
 * between calls: each call builds the string again and returns it by value. The translations are
 * separate lists that do not match line for line, so a change of content has to be made in each of
 * them.
 */
#include "app/help_text.h"

#include <initializer_list>

#include "core/messages.h"

namespace sondrex {

namespace {

// Shared by Lines and HelpText, so the block and the system lines end the same way. It is CRLF
// because classic Windows text controls expect that pair for a line break. Being a plain pointer,
// it can be added with + only when the other side is already a std::string.
constexpr const char* kEol = "\r\n";

// Ends every entry with CRLF, the last one included, and HelpText counts on that when it adds its
// gap. An empty entry becomes a blank line: {"a", "", "b"} gives "a\r\n\r\nb\r\n". An empty list
// gives an empty string.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) {
    s += l;
    s += kEol;
  }
  return s;
}

// Each literal is one line of the help, wrapped by hand, so a longer sentence has to be split
// here. The commas matter: without one, the compiler joins two neighbouring literals, and the help
// shows them as a single long line with no error at build time.
std::string EnglishBlock() {
  // The first line carries the program's name and version, and the other two blocks repeat it, so
  // a new version number has to be set in three places. Inside the literals, quotes and
  // backslashes are escaped: "/\\/" in the source is shown as "/\/". The button signs quoted in
  // the text are the same in all three languages.
  return Lines({
      "Converter CSV data from sounders Sondrex v21",
      "from echograms format SL2/SL3 or NMEA-logs OpenLog format",
      "",
      "* what already works:",
      "depth data from the Downscan, Primary or 3D sensors",
      "direct conversion of echograms to CSV with output settings",
      "depths in metres and speed in km/h",
      "distance between neighbouring points in metres",
      "depth correction in centimetres",
      "filtering points by distance in metres",
      "filtering points by depth change in centimetres",
      "* what doesn't work as it should:",
      "tracking sharp jumps of coordinates in one place",
      "skipping erroneous depth drops with a setting in percent",
      "",
      "3 output files: CSV (TXT), MP (points only) and PLT track for OziExplorer (with depth)",
      "folders by default: the last open window or from where the program is started",
      "the OpenLog logger stores its logs with the extension .TXT: change it to .LOG by hand before processing",
      "",
      "12.05.13 analyser of raw SL2 echograms: blue marks the depth found by the sounder, red the strongest",
      "signal counted from the end of the scan; pause with \"II\", resume with \">>\", stop with \"X\",",
      "processing can start from any scan; threshold of the depth difference and a delay on a bad scan;",
      "the contrast works like the sensitivity of the sounder's own software; pictures are saved as BMP",
      "with the button \"[-]\" and automatically into the subfolder \"echo\"",
      "",
      "24.10.13 OziExplorer API: get the library from the OziExplorer site and put it beside the program",
      "or into the system folder; points with relief and with fish are saved with the buttons \"/\\/\" and",
      "\">)>\"; track and points appear on the map while an echogram is processed, the current position",
      "while a CSV log is processed; the window folds with \"<<\"; the current speed is shown by the graph",
      "",
      "24.02.14 OpenLog logs: only the NMEA sentences $GPGGA and $SDDBT are used; depths can be rounded",
      "to decimetres; data of the Primary transducer",
      "",
      "29.11.15 the depth scale follows the transducer type; a test of 360-degree charts (does not work yet)",
      "",
      "13.02.16 no depth comparison on the sidescan channels; work on the SL3 format begun",
      "",
      "25.05.16 SL2 echograms are cropped into a new file, only the selected channel, coordinates can be",
      "zeroed; the file is read into memory at once",
      "",
      "15.06.16 SL3 is read and cropped into a new SL2 file; at most 200 MB per resulting file",
      "",
      "30.10.16 3D channel of SL3 with a fixed depth of 20 m and a width of 128 m; arrows for course and heading",
      "",
      "08.11.16 English translation; course values in the log can be replaced by heading values",
      "",
      "22.10.18 limited support of the newer SL3 version, converted correctly to SL2",
      "",
      "11.11.19 automatic CSV output from SL2 and SL3, 3D points included, with limits of width and turn",
      "angle and a transducer mounted backwards; choice of the source of the angle",
      "",
      "15.11.19 fix for large files; 3D edge filter in percent; transducer offsets to the GPS antenna",
      "",
      "04.12.19 German translation; WGS84 UTM output in XYZ order; fix for SL3 files with zero block sizes",
      "",
      "",
      "",
      "The software is provided \"as is\", without any warranty of any kind; you use it at your own risk.",
      "Its authors are not liable for any loss or distortion of data, for lost profit or for any other",
      "damage arising from its use.",
      "",
      "You may not alter the program or study its code. Using the program means accepting these terms;",
      "if you do not accept them, stop using the program and delete its files.",
  });
}

// Has the same dated entries in the same order as the English block, but also a paragraph before
// the closing terms that the other two lack: advice for when the calculated depth keeps
// disagreeing. When comparing translations, expect this difference.
std::string RussianBlock() {
  // That paragraph quotes a field by its caption, word for word the Russian text of lblDefLvl in
  // the caption table, so the two have to be changed together. The caption is in centimetres,
  // which is why the advised value of 500 amounts to 5 metres.
  return Lines({
      "Конвертер CSV данных с эхолотов Sondrex v21,",
      "из эхограмм формата SL2/SL3 или NMEA-логов формата OpenLog",
      "",
      "* что уже работает:",
      "данные глубин с датчиков Downscan, Primary или 3D",
      "прямое преобразование эхограмм в CSV с настройками вывода",
      "глубины в метрах и скорость в км/ч",
      "расстояние между соседними точками в метрах",
      "корректировка глубины в сантиметрах",
      "фильтр точек по расстоянию в метрах",
      "фильтр точек по изменению глубины в сантиметрах",
      "* что работает не так, как нужно:",
      "отслеживание резких скачков координат на одном месте",
      "пропуск ошибочных провалов глубины по настройке в процентах",
      "",
      "3 выходных файла: CSV (TXT), MP (только точки) и трек PLT для OziExplorer (с глубиной)",
      "папки по умолчанию: последнее открытое окно или откуда запущена программа",
      "логгер OpenLog пишет логи с расширением .TXT: перед обработкой замените его вручную на .LOG",
      "",
      "12.05.13 анализатор сырых эхограмм SL2: синим отмечена глубина эхолота, красным самый сильный",
      "сигнал от конца снимка; пауза кнопкой \"II\", продолжение \">>\", остановка \"X\", обработку можно",
      "начать с любого снимка; порог разницы глубин и задержка на дефектном снимке; контраст работает",
      "как чувствительность в программе эхолота; картинки сохраняются в BMP кнопкой \"[-]\" и",
      "автоматически в подпапку \"echo\"",
      "",
      "24.10.13 OziExplorer API: библиотеку взять на сайте OziExplorer и положить рядом с программой или",
      "в системный каталог; точки с рельефом и с рыбой запоминаются кнопками \"/\\/\" и \">)>\"; трек и",
      "точки выводятся на карту при обработке эхограммы, текущее положение при обработке CSV лога; окно",
      "сворачивается кнопкой \"<<\"; текущая скорость выводится на графике",
      "",
      "24.02.14 логи OpenLog: используются только NMEA строки $GPGGA и $SDDBT; округление до дециметров;",
      "данные датчика Primary",
      "",
      "29.11.15 шкала зависит от типа датчика; проба графиков 360 градусов (пока не работает)",
      "",
      "13.02.16 на боковых каналах глубины не сравниваются; начата работа с форматом SL3",
      "",
      "25.05.16 обрезка эхограмм SL2 в новый файл, только выбранный канал, координаты можно обнулить;",
      "файл сразу читается в память",
      "",
      "15.06.16 чтение и обрезка SL3 в новый файл SL2; не более 200 МБ на каждый готовый файл",
      "",
      "30.10.16 3D канал SL3 с постоянной глубиной 20 м и шириной 128 м; стрелки трека и курса",
      "",
      "08.11.16 английский перевод; значения трека в логе можно заменить значениями курса",
      "",
      "22.10.18 ограниченная поддержка новой версии SL3, правильно переводится в SL2",
      "",
      "11.11.19 автоматический вывод CSV из SL2 и SL3, включая точки 3D с ограничениями ширины и угла",
      "поворота и датчиком, стоящим задом наперед; выбор источника угла",
      "",
      "15.11.19 исправление для больших файлов; фильтр краев 3D в процентах; смещение датчика",
      "относительно GPS антенны",
      "",
      "04.12.19 немецкий перевод; вывод WGS84 UTM в порядке XYZ; исправление для файлов SL3 с нулевыми",
      "размерами блоков",
      "",
      "поиск точной глубины пока сырой: при постоянных несовпадениях и писке поднимите значение поля",
      "\"Порог разницы расчетной глубины, см\" до значений в метрах (500 и больше)",
      "",
      "",
      "Программа предоставляется \"как есть\", без каких-либо гарантий, вы используете ее на свой риск.",
      "Авторы не отвечают за потерю или искажение данных, упущенную выгоду и любой другой ущерб от ее",
      "использования.",
      "",
      "Изменять программу и изучать ее код запрещено. Используя программу, вы принимаете эти условия;",
      "если вы их не принимаете, прекратите пользоваться программой и удалите ее файлы.",
  });
}

// Laid out a little differently from the other blocks: the feature lists have a dash before each
// item, and the closing terms start with a heading line of their own. The order of sections and
// dated entries is the same, so a new entry goes to the same place in each block.
std::string GermanBlock() {
  // The umlauts here, like the Cyrillic letters above, are stored in whatever encoding the
  // compiler uses for narrow literals, and Lines copies those bytes unchanged. Code that displays
  // the text has to read it in that same encoding.
  return Lines({
      "CSV-Erzeugung aus Echolotdaten mit Sondrex v21,",
      "aus Echogrammen im SL2/SL3-Format oder NMEA-Logs im OpenLog-Format",
      "",
      "* was schon funktioniert:",
      "- Tiefendaten der Geber Downscan, Primary oder 3D",
      "- direkte Umwandlung von Echogrammen in CSV mit Ausgabeeinstellungen",
      "- Tiefen in Metern und Geschwindigkeit in km/h",
      "- Abstand zwischen Nachbarpunkten in Metern",
      "- Tiefenkorrektur in Zentimetern",
      "- Filter der Punkte nach Abstand in Metern",
      "- Filter der Punkte nach Tiefenänderung in Zentimetern",
      "* was noch nicht richtig funktioniert:",
      "- Erkennung von Koordinatensprüngen an einer Stelle",
      "- Überspringen fehlerhafter Tiefeneinbrüche mit einer Einstellung in Prozent",
      "",
      "3 Ausgabedateien: CSV (TXT), MP (nur Punkte) und PLT-Strecke für OziExplorer (mit Tiefe)",
      "Vorgabe-Ordner: das zuletzt geöffnete Fenster oder der Startordner des Programms",
      "der OpenLog-Logger speichert seine Logs mit der Endung .TXT: vor der Auswertung von Hand in .LOG ändern",
      "",
      "12.05.13 Auswertung roher SL2-Echogramme: blau die Tiefe des Echolots, rot das stärkste Signal vom",
      "Ende des Bildes; Pause mit \"II\", weiter mit \">>\", Abbruch mit \"X\", Start ab jedem Bild;",
      "Grenzdifferenz der Tiefe und Pause bei einem fehlerhaften Bild; der Kontrast wirkt wie die",
      "Empfindlichkeit der Echolot-Software; Bilder als BMP mit der Taste \"[-]\" und automatisch im",
      "Unterordner \"echo\"",
      "",
      "24.10.13 OziExplorer API: die Bibliothek von der OziExplorer-Seite neben das Programm oder in den",
      "Systemordner legen; Punkte mit Bodenform und mit Fisch mit den Tasten \"/\\/\" und \">)>\" speichern;",
      "Strecke und Punkte auf der Karte während der Echogramm-Auswertung, aktuelle Position während der",
      "CSV-Auswertung; das Fenster wird mit \"<<\" eingeklappt; aktuelle Geschwindigkeit im Diagramm",
      "",
      "24.02.14 OpenLog-Logs: nur die NMEA-Sätze $GPGGA und $SDDBT werden benutzt; Runden auf Dezimeter;",
      "Daten des Primary-Gebers",
      "",
      "29.11.15 Skala nach Gebertyp; Versuch mit 360-Grad-Diagrammen (funktioniert noch nicht)",
      "",
      "13.02.16 kein Tiefenvergleich auf den Seitenkanälen; Arbeit am SL3-Format begonnen",
      "",
      "25.05.16 Zuschneiden von SL2-Echogrammen in eine neue Datei, nur der gewählte Kanal, Koordinaten",
      "auf Wunsch genullt; die Datei wird auf einmal in den Speicher gelesen",
      "",
      "15.06.16 Lesen und Zuschneiden von SL3 in eine neue SL2-Datei; höchstens 200 MB je Ergebnisdatei",
      "",
      "30.10.16 3D-Kanal von SL3 mit fester Tiefe von 20 m und Breite von 128 m; Pfeile für Strecke und Richtung",
      "",
      "08.11.16 englische Übersetzung; Streckenwerte im Log können durch Richtungswerte ersetzt werden",
      "",
      "22.10.18 begrenzte Unterstützung der neueren SL3-Version, richtig nach SL2 umgewandelt",
      "",
      "11.11.19 automatische CSV-Ausgabe aus SL2 und SL3 samt 3D-Punkten mit Grenzen für Breite und",
      "Drehwinkel und verkehrt montiertem Geber; Wahl der Winkelquelle",
      "",
      "15.11.19 Korrektur für große Dateien; 3D-Randfilter in Prozent; Geberabstand zur GPS-Antenne",
      "",
      "04.12.19 deutsche Übersetzung; WGS84-UTM-Ausgabe in der Reihenfolge XYZ; Korrektur für SL3-Dateien",
      "mit Blockgrößen null",
      "",
      "",
      "",
      "Hinweis:",
      "Die Software wird \"wie besehen\" ohne jede Gewährleistung bereitgestellt; die Benutzung erfolgt auf",
      "eigene Gefahr. Die Autoren haften nicht für Verlust oder Verfälschung von Daten, entgangenen Gewinn",
      "oder sonstige Schäden aus der Benutzung.",
      "",
      "Der Programmcode darf nicht verändert oder untersucht werden. Mit der Benutzung des Programms werden",
      "diese Bedingungen angenommen; wer sie nicht annimmt, muss die Benutzung beenden und die Dateien des",
      "Programms löschen.",
  });
}

}  // namespace

// Only the block for langId is built, and the system lines follow it for every language. Their
// labels are English in all cases, because they are added after the switch. langId chooses the
// help language only; the system and user languages printed below come from info and have no
// influence on that choice.
std::string HelpText(int32_t langId, const HelpSystemInfo& info) {
  std::string text;
  switch (langId) {
    // The block is assigned, not appended, so each case needs its break: without this one, the
    // German text would be replaced at once by the English block.
    case kLangDeu: text = GermanBlock(); break;
    case kLangEng: text = EnglishBlock(); break;
    case kLangRus: text = RussianBlock(); break;
    // An unknown identifier is not an error and does not fall back to another language. The text
    // stays empty here, and the result is the gap followed by the three system lines.
    default: break;
  }
  // A block already ends its last line, so these three line ends show as three blank lines before
  // the system details. The first operand is made a std::string because two character pointers
  // cannot be added; from there the sum runs left to right.
  text += std::string(kEol) + kEol + kEol;
  // Major and minor are joined with a point, so 10 and 0 give "Windows version: 10.0".
  text += "Windows version: " + std::to_string(info.osMajor) + "." + std::to_string(info.osMinor) + kEol;
  // The identifiers are printed in decimal, system first: 1033 and 1031 give "System/User lang:
  // 1033/1031". Keep that in mind when comparing them with tables that list language identifiers
  // in hexadecimal.
  text += "System/User lang: " + std::to_string(info.systemLangId) + "/" + std::to_string(info.userLangId) + kEol;
  // to_string makes the charset a number even if the field is a byte type, which + would otherwise
  // add as a raw character. No line end follows, so the help ends with the last digit of the
  // charset; a line added after this one has to begin with kEol.
  text += "Soft Font/Charset: " + info.fontName + "/" + std::to_string(info.charset);
  return text;
}

}  // namespace sondrex
