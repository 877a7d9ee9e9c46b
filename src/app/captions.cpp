/*
 * Holds the interface texts as one table and answers two questions about a row: which text a
 * language uses, and which control receives it. A caller walks CaptionTable, takes the text for
 * its language from the row, and asks CaptionTarget for the name of the control to set; the row's
 * property says whether the text is a caption or a tooltip. The table is constant once built, so
 * the rows can be walked again for each change of language.
 */
#include "app/captions.h"

#include "core/messages.h"

namespace sondrex {

namespace {
// One-letter names keep the property column of the table narrow. They are local to this file, so
// they do not clash with names elsewhere.
constexpr CaptionProperty C = CaptionProperty::Caption;
constexpr CaptionProperty T = CaptionProperty::ToolTip;
}  // namespace

// Returns a pointer to the row's own text without copying it, so the caller has nothing to free.
// The choice depends only on langId, and each row answers for the same three identifiers.
const char* CaptionRow::text(int32_t langId) const {
  switch (langId) {
    case kLangRus: return rus;
    case kLangEng: return eng;
    case kLangDeu: return deu;
    // There is no fallback to another language. The caller has to test for null before making a
    // string of the result, because building a std::string or std::string_view from a null pointer
    // is undefined.
    default: return nullptr;
  }
}

// A row is identified by control and property together, not by control alone: lblEhoSens has one
// row for its caption and another for its tooltip. A lookup that stops at the first matching name
// would miss the second.
const std::vector<CaptionRow>& CaptionTable() {
  // Built on the first call and kept until the program exits, so the returned reference stays
  // valid between calls. The columns follow the field order of CaptionRow: control, property,
  // Russian, English, German. The last three have the same type, so swapped translations still
  // compile. A comma lost between two texts joins them into one, moves the rest a column to the
  // left and leaves deu null. The btnMap row exists only when SONDREX_WITH_MAPS is defined, which
  // shifts the position of the rows after it, so find rows by name and not by index.
  static const std::vector<CaptionRow> rows = {
      {"btnHelp", T, "Что это вообще?", "What is this?", "Was ist das?"},
      {"btnGO", T, "Запустить обработку", "Start processing", "Datenverarbeitung starten"},
      {"RunSet", T, "Пауза/продолжить", "Pause/resume processing", "Pause/weiter"},
      {"RunEnd", T, "Прекратить обработку", "Stop processing", "Datenverarbeitung stoppen"},
      {"lblEhoSens", C, "контраст", "contrast", "Kontrast"},
      {"lblEhoSens", T, "Контрастность выведения эхограммы", "Echogram contrast", "Echobildkontrast"},
      {"MakeScrn", T, "Сохранить текущий график в файл", "Save current graph to a file",
       "Die aktuelle graphische Darstellung als Datei speichern"},
      {"WPT", T, "Запомнить точку с рельефом", "Save the waypoint with relief",
       "Den Punkt mit der Bodenform speichern"},
      {"WPF", T, "Запомнить точку с рыбой", "Save the waypoint with fish", "Punkt mit dem Fisch speichern"},
      {"FrmSize", T, "Свернуть/развернуть настройки", "Hide/show settings panel",
       "Einstellungen aus-/einblenden"},
      {"lblSource", C, "Файл с данными эхолота в формате CSV / LOG или SL2 / SL3",
       "Source file in formats CSV / LOG or SL2 / SL3", "Echodaten im CSV / LOG - oder SL2 / SL3-Format"},
      {"btnSource", T, "Выбрать файл", "Select source file", "Datei wählen"},
#ifdef SONDREX_WITH_MAPS
      {"btnMap", T, "Карта глубин из нескольких файлов (GeoTIFF, GeoPackage, GPX, MP, PNG)",
       "Depth map of several files (GeoTIFF, GeoPackage, GPX, MP, PNG)",
       "Tiefenkarte aus mehreren Dateien (GeoTIFF, GeoPackage, GPX, MP, PNG)"},
#endif
      {"lblTargetPath", C, "Папка для вывода файлов в формате TXT, CSV, MP, PLT и WPT",
       "Path for output files in formats TXT, CSV, MP, PLT, WPT",
       "Ordner für die Ausgabedatei im TXT, CSV, MP, PLT und WPT Format"},
      {"btnTargetPath", T, "Выбрать папку", "Select target path", "Ordner wählen"},
      {"lblTargetName", C, "Имя готовых файлов (пустое для авто)", "Name of target files (blank for auto name)",
       "Ausgabedateiname (leer für auto Benennung)"},
      {"lblDepthMP", C, "Тип точки в .MP файле (по умолчанию 0x1000)", "POI type in .MP file (0x1000 by default)",
       "Punktetyp in der MP-Datei (Vorgabe-Wert 0x1000)"},
      {"lblMaxDiff", C, "Расстояние между соседними точками, м", "Max distance between too distant points, m",
       "Abstand zwischen Nachbarpunkten, m"},
      {"lblDistDiff", C, "Минимальное расстояние между точками, м",
       "Minimum distance between neighboring points, m", "Mindestabstand zwischen zwei Punkten, m"},
      {"lblDepthDiff", C, "Минимальная разница между промерами глубин, см",
       "Minimum difference between the depth measurements, cm",
       "Mindestdifferenz zwischen den Tiefenmessungen, cm"},
      {"lblDepthSm", C, "Корректировка глубины (можно в минус), см", "Depth adjustment (can be negative), cm",
       "Tiefenkorrektur (negative möglich), cm"},
      {"lblDefLvl", C, "Порог разницы расчетной глубины, см", "Threshold difference of the calculated depth, cm",
       "Grenzdifferenz der berechneten Tiefe, cm"},
      {"lblDefSlp", C, "Пауза на дефекте / скорость прокрутки, мс", "Pause on the defect / scrolling speed, ms",
       "Pause bei Defekt / Scrollgeschwindigkeit, ms"},
      {"lblScanSkip", C, "Обработка со снимка", "Begin processing from scan", "Auswertung vom Bild Nr."},
      {"lblScanTo", C, "по", "to", "bis"},
      {"lblMakeCut", C, "Обрезать эхограмму по указанным снимкам", "Crop target echogram by selected #",
       "Echogramm gemäss den angegebenen Bildern zuschneiden"},
      {"lblHideCut", C, "Удалить координаты в обрезанном снимке", "Remove coordinates in the target echogram",
       "Positionsangaben im zugeschnittenen Bild löschen "},
      {"lblSaveGraf", C, "Автоматически сохранять 'дефектные' графики", "Automatically save 'faulty' graphs",
       "'Fehlerhafte' Kurven automatisch speichern"},
      {"lblUseBeep", C, "Звуковой сигнал при обнаружении 'рыбы'", "Beep on graphs with 'fish'",
       "Akustische Meldung bei 'Fischerkennung'"},
      {"lblUseDcm", C, "Округлять глубины", "Rounding depth to decimeters", "Tiefen auf Dezimeter abrunden"},
      {"UseDcm", T, "Округлять глубины до дециметров вместо сантиметров",
       "Round depth to decimeters instead of centimeters", "Tiefe auf Dezimeter statt Zentimeter Runden"},
      {"lblUseMet", C, "до метров", "to meters", "auf Meter"},
      {"lblUseTyp", C, "Тип датчика", "Channel / ducer", "Typ des Gebers"},
      {"METR", T, "Шкала глубины", "Depth scale", "Tiefenskala"},
      {"lblCrsHed", C, "Трек/ Курс", "Course/ Heading", "Strecke/ Richtung"},
      {"CRS", T, "Направление движения по пройденному треку", "Cource direction from the passed track",
       "Richtung nach der Fahrstrecke"},
      {"HED", T, "Направление движения лодки по данным магнитной антенны",
       "Heading of the boat according to the magnetic antenna", "Bootsrichtung laut Daten der Magnetantenne"},
      {"lblMaxGrad", C, "Максимальный угол поворота лодки, град", "Limit changing of rotation angle, grad",
       "Maximaldrehwinkel des Bootes, Grad"},
      {"lblMaxSide", C, "Боковой обзор от лодки, м или %", "Limit sidescan distance from boat, m or %",
       "Breite seitlich von Bootsmitte aus, m oder %"},
      {"MaxGrad", T, "Предельное изменение угла поворота для 3D", "Max change of direction to save 3D",
       "Grenzänderung des Drehwinkels für 3D"},
      {"MaxSide", T, "Максимальная дальность сайдскана 3D в метрах", "Max sidescan distance to save 3D",
       "Maximale Distanz für 3D-Sidescan in m"},
      {"MaxProc", T, "Максимальная дальность сайдскана 3D в процентах", "Sidescan distance to save 3D in percent",
       "Maximale Distanz für 3D-Sidescan in Prozent"},
      {"lblDucerX", C, "Датчик относительно GPS антенны, см", "Transducer relative to GPS antenna, cm",
       "Geber in Bezug auf die GPS-Antenne, cm"},
      {"DucerX", T, "Правее / левее (в минус)", "Starboard / Port (negative)",
       "Steuerbord (nach rechts) / Backbord (nach links) (negative)"},
      {"DucerY", T, "Впереди / позади (в минус)", "After / Forvard (negative)", "Vorne / hinten (negative)"},
      {"lblUseRev", C, "Датчик стоит задом наперед", "Swap left/right sidescan", "Geber ist verkehrt montiert"},
      {"lblUseHead", C, "Угол из Курс", "Use Heading", "Winkel aus Richtung"},
      {"UseHead", T, "Использовать угловые данные Курса вместо Трека", "Use angular Heading data instead of Cource",
       "Winkelkursdaten anstelle von der Strecke verwenden"},
      {"lblUseXYZ", C, "Порядок вывода XYZ вместо YXZ", "Output order XYZ instead of YXZ",
       "Reihenfolge XYZ statt YXZ"},
      {"lblUseUTM", C, "Вывод в UTM", "Output in UTM", "Ausgabe in UTM"},
      {"UseUTM", T, "Вывод данных в WGS84 UTM формата XYZ", "Output in WGS84 UTM order format XYZ",
       "Ausgabe in WGS84 UTM Reihenfolge XYZ"},
      {"lblMakeGraf", C, "Выводить графики эхограмм", "Display graphs of echograms",
       "Echodaten als Diagramm anzeigen"},
      {"lblViewOzi", C, "Выводить трек и точки на карту в OziExplorer",
       "Display track and points on the map in OziExplorer",
       "Strecke und Punkte auf der Karte in OziExplorer anzeigen"},
  };
  return rows;
}

// Looks only at the language, the control name and the property, never at the text, so it gives an
// answer for an unknown language too: the row's own control. For the UseDcm tooltip, German gives
// "lblUseDcm", while English and Russian give "UseDcm".
std::string_view CaptionTarget(const CaptionRow& row, int32_t langId) {
  // As a string_view the name is compared by its characters below; comparing the raw pointers
  // would depend on where the literals are stored. The view does not own the name, but for table
  // rows it points to a literal and so outlives the row. row.control must not be null.
  const std::string_view control = row.control;
  // All three conditions are needed. Without the property test, a caption row added later for
  // UseDcm would be redirected as well. The table has no tooltip row for lblUseDcm, so the
  // redirected text does not compete with another one.
  if (langId == kLangDeu && control == "UseDcm" && row.property == CaptionProperty::ToolTip) return "lblUseDcm";
  return control;
}

}  // namespace sondrex
