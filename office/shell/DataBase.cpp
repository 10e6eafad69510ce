/*
 * Holds the catalogue of the station's tables and the operations that create, check, upgrade and
 * rebuild their files. A table number leads through GetTableDescriptor to a list of columns, and
 * that list drives the CREATE statement, the structure check, the filling of defaults and the
 * copying of records. CheckTableStructure adds and drops columns in place, and calls RebuildTable
 * when a column has the wrong type or size. Folders and display hooks are kept for the whole
 * process, so callers set them before they use the table operations.
 */
#include "office/shell/DataBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "office/shell/RepTables.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ProgramKind.h"
#include "shared/ZMLanguage.h"

namespace {

// The default is text whatever the column's type, and FillNewFieldDefaults converts it. The CREATE
// statement does not carry it; empty text means there is no default and empty cells stay empty.
struct TColumn {
    const char* name;
    uint8_t typeCode;
    const char* defaultValue = "";
};

// The column array is reached through a plain pointer, so its length has to travel beside it. The
// key is a comma-separated list of column names that KeyOrder splits to sort records in a rebuild.
struct TCatalogueEntry {
    const char* name;
    const char* description;
    const char* key;
    uint8_t group;
    const TColumn* columns;
    size_t columnCount;
};

// The columns of each table in creation order. Tables that share a column list (EditList
// and PlayList, AdvBlock and AdvStore, the four advertising element tables, the three
// element tables of InfoRolls) share one definition.
const TColumn kWeekAirColumns[] = {
    {"FDayOfWeek", tcSmallInt},
    {"FDate", tcDate},
    {"FPattern", tcChar40},
};

const TColumn kPatternsColumns[] = {
    {"FName", tcChar40},
    {"FHour", tcSmallInt},
    {"FNameHour", tcChar40},
};

const TColumn kHourColumns[] = {
    {"FName", tcChar40},
    {"FType", tcSmallInt},
    {"FDropIn", tcBoolean},
    {"FRunInfo", tcChar64},
    {"FColor", tcInteger},
    {"FSRegion", tcBoolean},
    {"FGetDuty", tcBoolean},
    {"FNoClear", tcBoolean},
    {"FMeetBefore", tcSmallInt},
    {"FMeetWait", tcSmallInt},
    {"FAddShape", tcChar40},
    {"FAutoSNH", tcBoolean},
};

const TColumn kFormatHourColumns[] = {
    {"FName", tcChar40},
    {"FNumber", tcSmallInt},
    {"FType", tcSmallInt},
    {"FCategory", tcChar40},
    {"FTypeParm", tcSmallInt},
    {"FPrefMain", tcChar64},
    {"FPrefAlt", tcChar64},
    {"FProtect", tcChar40},
};

// One table serves several lists, told apart by FType; the seed rows use 0 to 4. The key therefore
// joins name and type: the seed rows hold the same name once under type 3 and once under type 4.
const TColumn kUseStyleColumns[] = {
    {"FName", tcChar40},
    {"FType", tcSmallInt},
    {"FSlipping", tcSmallInt},
    {"FCategorySlip", tcChar40},
    {"FProtectName", tcChar40},
    {"FKRotate", tcSmallInt},
    {"FSlipDate", tcSmallInt},
    {"FHidden", tcBoolean},
    {"FPriority", tcSmallInt},
    {"FColor", tcInteger},
};

const TColumn kCatCombyColumns[] = {
    {"FName", tcChar40},
    {"FType", tcSmallInt},
    {"FCategory", tcChar40},
    {"FNumber", tcSmallInt},
};

const TColumn kProtectColumns[] = {
    {"FName", tcChar40},
    {"FNumber", tcSmallInt},
    {"FType", tcSmallInt},
    {"FValue", tcSmallInt},
    {"FPenalty", tcSmallInt},
    {"FParm1", tcChar64},
    {"FParm2", tcChar64},
};

// FHRMSLevel is the one column here with a default: empty cells get -800 in a structure check,
// while an empty FHPeakLevel stays empty.
const TColumn kDefaultFaderColumns[] = {
    {"FType", tcSmallInt},
    {"FName", tcChar64},
    {"FStartVol", tcSmallInt},
    {"FEndVol", tcSmallInt},
    {"FStartTime", tcFloat},
    {"FFadeInLen", tcFloat},
    {"FMixOut", tcFloat},
    {"FFadeOutLen", tcFloat},
    {"FAbort", tcFloat},
    {"FNoAutoMix", tcBoolean},
    {"FRMS", tcBoolean},
    {"FHRMSLevel", tcSmallInt, "-800"},
    {"FHPeakLevel", tcSmallInt},
};

const TColumn kPreferencesColumns[] = {
    {"FName", tcChar64},
    {"FGroup", tcChar64},
    {"FNumber", tcSmallInt},
    {"FType", tcSmallInt},
    {"FEqual", tcBoolean},
    {"FParm", tcChar64},
};

const TColumn kDayPartColumns[] = {
    {"FName", tcChar32},
    {"FDOW0", tcInteger},
    {"FDOW1", tcInteger},
    {"FDOW2", tcInteger},
    {"FDOW3", tcInteger},
    {"FDOW4", tcInteger},
    {"FDOW5", tcInteger},
    {"FDOW6", tcInteger},
};

const TColumn kDJEffectColumns[] = {
    {"FNumber", tcSmallInt},
    {"FName", tcChar40},
};

const TColumn kBaseSongColumns[] = {
    {"FName", tcChar64},
    {"FArtist", tcChar64},
    {"FStyle", tcChar32},
    {"FMood", tcChar32},
    {"FTemp", tcChar32},
    {"FPath", tcChar192},
    {"FTime", tcTime},
    {"FStartVol", tcSmallInt},
    {"FEndVol", tcSmallInt},
    {"FIntro", tcTime},
    {"FOutro", tcTime},
    {"FProtect", tcTime},
    {"FStartTime", tcTime},
    {"FChkSize", tcInteger},
    {"FAbort", tcTime},
    {"FFadeInLen", tcTime},
    {"FFadeOutLen", tcTime},
    {"FMixOut", tcTime},
    {"FDateAdd", tcDate},
    {"FRotate", tcInteger},
    {"FLanguage", tcChar32},
    {"FCategory", tcChar40},
    {"FSlipping", tcInteger},
    {"FSex", tcChar32},
    {"FNoAutoMix", tcBoolean},
    {"FDateUsed", tcDate},
    {"FHourUsed", tcSmallInt},
    {"FDayPart", tcChar32},
    {"FMixIn", tcTime},
    {"FSlipDate", tcDate},
    {"FAuthorM", tcChar64},
    {"FAuthorT", tcChar64},
    {"FSource", tcChar40},
    {"FIDGrpArt", tcInteger},
    {"FHAmplif", tcSmallInt},
    {"FDateMark", tcDate},
    {"FYoRelease", tcSmallInt},
};

const TColumn kSongGrpArtColumns[] = {
    {"FID", tcInteger},
    {"FNumber", tcSmallInt},
    {"FArtist", tcChar40},
};

const TColumn kEditListColumns[] = {
    {"FDate", tcDate},
    {"FHour", tcSmallInt},
    {"FNumber", tcSmallInt},
    {"FName", tcChar64},
    {"FArtist", tcChar64},
    {"FPath", tcChar192},
    {"FTime", tcTime},
    {"FStartVol", tcSmallInt},
    {"FEndVol", tcSmallInt},
    {"FIntro", tcTime},
    {"FOutro", tcTime},
    {"FProtect", tcTime},
    {"FStartTime", tcTime},
    {"FMixIn", tcTime},
    {"FAbort", tcTime},
    {"FFadeInLen", tcTime},
    {"FFadeOutLen", tcTime},
    {"FMixOut", tcTime},
    {"FNoAutoMix", tcBoolean},
    {"FType", tcSmallInt},
    {"FNameLiner", tcChar64},
    {"FMuteLiner", tcSmallInt},
    {"FCategory", tcChar40},
    {"FStyle", tcChar32},
    {"FMood", tcChar32},
    {"FSex", tcChar32},
    {"FLanguage", tcChar32},
    {"FTemp", tcChar32},
    {"FHAmplif", tcSmallInt},
};

const TColumn kHistoryColumns[] = {
    {"FDate", tcDate},
    {"FHour", tcSmallInt},
    {"FNumber", tcSmallInt},
    {"FName", tcChar64},
    {"FArtist", tcChar64},
    {"FPath", tcChar192},
    {"FTime", tcTime},
    {"FType", tcSmallInt},
    {"FCategory", tcChar40},
    {"FStyle", tcChar32},
    {"FMood", tcChar32},
    {"FSex", tcChar32},
    {"FLanguage", tcChar32},
    {"FTemp", tcChar32},
    {"FAmp", tcFloat},
};

// FGroupType is part of the key. Its default puts 0 into the rows of a table that lacked the
// column, so that part of the key is not left empty.
const TColumn kChartsColumns[] = {
    {"FGroup", tcChar64},
    {"FGroupType", tcSmallInt, "0"},
    {"FNumber", tcSmallInt},
    {"FType", tcSmallInt},
    {"FName", tcChar64},
    {"FArtist", tcChar64},
    {"FPath", tcChar192},
    {"FTime", tcTime},
};

// FGroup leads the key, so rows without a group are given the group Default in a structure check.
const TColumn kJinglesColumns[] = {
    {"FGroup", tcChar40, "Default"},
    {"FName", tcChar64},
    {"FPath", tcChar192},
    {"FStartVol", tcSmallInt},
    {"FEndVol", tcSmallInt},
    {"FStartTime", tcTime},
    {"FChkSize", tcInteger},
    {"FFadeInLen", tcTime},
    {"FFadeOutLen", tcTime},
    {"FMixOut", tcTime},
    {"FTime", tcTime},
    {"FNoAutoMix", tcBoolean},
    {"FMixIn", tcTime},
    {"FReserved", tcInteger},
    {"FHAmplif", tcSmallInt},
};

const TColumn kBlocksTimeColumns[] = {
    {"FTime", tcTime},
    {"FWaitTime", tcTime},
    {"FColor", tcInteger},
};

const TColumn kBlockParmColumns[] = {
    {"FName", tcChar64},
    {"FTypeBlock", tcSmallInt},
    {"FCategory", tcChar40, "Default"},
    {"FSRegion", tcBoolean},
    {"FShape", tcChar40},
    {"FSize", tcTime},
    {"FAddShape", tcChar40},
    {"FStartDate", tcDate},
    {"FEndDate", tcDate},
    {"FDenied", tcSmallInt},
    {"FControlTime", tcBoolean},
    {"FStopAir", tcBoolean},
    {"FSkipNotRec", tcBoolean},
    {"FSkipAll", tcBoolean},
    {"FEnd2", tcChar40},
};

const TColumn kBlocksColumns[] = {
    {"FDayOfWeek", tcSmallInt},
    {"FTime", tcTime},
    {"FDate", tcDate},
    {"FName", tcChar64},
};

const TColumn kSetBlockColumns[] = {
    {"FName", tcChar64},
    {"FNumber", tcSmallInt},
    {"FRoll", tcChar64},
    {"FKey", tcSmallInt},
    {"FDenied", tcSmallInt},
};

const TColumn kBlockShedColumns[] = {
    {"FDate", tcDate},
    {"FTime", tcTime},
    {"FName", tcChar64},
    {"FRoll", tcChar64},
    {"FKey", tcSmallInt},
};

const TColumn kTextNetColumns[] = {
    {"FTime", tcTime},
    {"FColor", tcInteger},
};

const TColumn kTextSetColumns[] = {
    {"FDate", tcDate},
    {"FTime", tcTime},
    {"FNumber", tcSmallInt},
    {"FName", tcChar64},
};

const TColumn kSamplesColumns[] = {
    {"FName", tcChar40},
    {"FPath", tcChar192},
    {"FType", tcSmallInt},
    {"FFide", tcSmallInt},
    {"FMethod", tcSmallInt},
    {"FEnableAdv", tcBoolean},
    {"FDelay", tcFloat},
};

const TColumn kSetSamplColumns[] = {
    {"FNameBrd", tcChar40},
    {"FName", tcChar40},
    {"FType", tcSmallInt},
    {"FSKey", tcSmallInt},
};

const TColumn kReportColumns[] = {
    {"FDate", tcDate},
    {"FTime", tcTime},
    {"FType", tcSmallInt},
    {"FSize", tcFloat},
    {"FName", tcChar64},
    {"FArtist", tcChar64},
    {"FAlbum", tcChar40},
    {"FCategory", tcChar40},
    {"FStyle", tcChar40},
    {"FMood", tcChar40},
    {"FSex", tcChar40},
    {"FLanguage", tcChar40},
};

const TColumn kAdvNetColumns[] = {
    {"FDayOfWeek", tcSmallInt},
    {"FTime", tcTime},
    {"FDate", tcDate},
    {"FColor", tcInteger},
    {"FAdvShape", tcChar64},
    {"FAdvShEx1", tcChar64},
    {"FAdvShEx2", tcChar64},
    {"FAdvShEx3", tcChar64},
    {"FAdvShEx4", tcChar64},
    {"FAdvShEx5", tcChar64},
};

// The studio's order is made by swapping positions 2 with 3 and 4 with 5, counted from 0, in
// GetTableDescriptor. A column inserted before FAddReserv would make those swaps move the wrong
// columns.
const TColumn kAdvShapeColumns[] = {
    {"FName", tcChar64},
    {"FSize", tcTime},
    {"FFollow", tcSmallInt},
    {"FPreload", tcTime},
    {"FWaitTime", tcTime},
    {"FAddReserv", tcTime},
    {"FAnn", tcChar64},
    {"FAnn2", tcChar64},
    {"FAlways", tcBoolean},
    {"FNoFree1", tcBoolean},
    {"FNoFree2", tcBoolean},
    {"FClear1", tcBoolean},
    {"FClear2", tcBoolean},
    {"FControlTime", tcBoolean},
    {"FSRegion", tcBoolean},
    {"FSkipNotRec", tcBoolean},
    {"FStopAir", tcBoolean},
    {"FCommonOut", tcBoolean},
    {"FShape", tcChar40},
    {"FStartG", tcChar40},
    {"FEndG", tcChar40},
    {"FStartP", tcChar40},
    {"FEndP", tcChar40},
    {"FStartA", tcChar40},
    {"FEndA", tcChar40},
    {"FStartO", tcChar40},
    {"FEndO", tcChar40},
    {"FEnd2G", tcChar40},
    {"FFreeOrder", tcSmallInt},
    {"FFreeG", tcChar40},
    {"FAddShape", tcChar40},
    {"FDenied", tcSmallInt},
};

const TColumn kAdvBlockColumns[] = {
    {"FDate", tcDate},
    {"FTime", tcTime},
    {"FNumber", tcSmallInt},
    {"FName", tcChar64},
    {"FOrder", tcInteger},
    {"FYearOrder", tcSmallInt},
    {"FPlanPos", tcSmallInt},
};

const TColumn kAdvRollColumns[] = {
    {"FName", tcChar64},
    {"FType", tcSmallInt},
    {"FRecycle", tcBoolean},
    {"FClient", tcChar40},
    {"FPath", tcChar192},
    {"FSize", tcTime},
    {"FCalcSize", tcTime},
    {"FAfterPlay", tcSmallInt},
    {"FInBlock", tcSmallInt},
    {"FStartVol", tcSmallInt},
    {"FEndVol", tcSmallInt},
    {"FStartTime", tcTime},
    {"FChkSize", tcInteger},
    {"FFadeInLen", tcTime},
    {"FFadeOutLen", tcTime},
    {"FMixOut", tcTime},
    {"FNoAutoMix", tcBoolean},
    {"FRotateCnt", tcInteger},
    {"FMode", tcChar40},
    {"FMixIn", tcTime},
    {"FAnnouncer", tcChar40},
    {"FMakeCost", tcFloat},
    {"FMakeOrder", tcInteger},
    {"FMakeYear", tcSmallInt},
    {"FAuthor", tcChar40},
    {"FProducer", tcChar40},
    {"FDenied", tcSmallInt},
    {"FDate", tcDate},
    {"FHAmplif", tcSmallInt},
};

const TColumn kAdvClientColumns[] = {
    {"FName", tcChar64},
    {"FShortName", tcChar40},
    {"FPayTable", tcChar40},
    {"FDiscount", tcFloat},
    {"FFIO", tcChar64},
    {"FAddr", tcChar128},
    {"FPhone", tcChar16},
    {"FFax", tcChar16},
    {"FComment", tcChar64},
    {"FOKPO", tcChar16},
    {"FAgent", tcChar64},
    {"FContract", tcChar64},
};

// Both key columns, FName and FType, have defaults, so rows from a table without them end up under
// Default and 0 rather than under an empty key.
const TColumn kAdvCostColumns[] = {
    {"FName", tcChar40, "Default"},
    {"FType", tcSmallInt, "0"},
    {"FDayOfWeek", tcSmallInt},
    {"FHour", tcSmallInt},
    {"FCost", tcFloat},
    {"FFSize", tcSmallInt, "3599"},
    {"FUP1", tcFloat},
    {"FUP2", tcFloat},
    {"FUP3", tcFloat},
    {"FUPL", tcFloat},
    {"FMode", tcSmallInt, "0"},
};

const TColumn kAdvAgentColumns[] = {
    {"FName", tcChar64},
    {"FBDate", tcDate},
    {"FWDate", tcDate},
    {"FPhone", tcChar40},
    {"FPayMon", tcSmallInt},
    {"FPayProc", tcSmallInt},
    {"FPassport", tcChar64},
    {"FAdded", tcChar40},
    {"FAddres", tcChar128},
};

const TColumn kAdvOrderColumns[] = {
    {"FYear", tcSmallInt},
    {"FOrder", tcInteger},
    {"FDate", tcDate},
    {"FAgent", tcChar64},
    {"FClient", tcChar64},
    {"FExec", tcBoolean},
    {"ForAgent", tcSmallInt},
    {"FPayTable", tcChar40},
    {"FDiscount", tcFloat},
    {"FRemind", tcSmallInt, "-1"},
};

const TColumn kExclusionDaysColumns[] = {
    {"FMode", tcSmallInt},
    {"FStartDate", tcDate},
    {"FStartTime", tcTime},
    {"FEndDate", tcDate},
    {"FEndTime", tcTime},
};

// The defaults show the text forms in use: "True" is turned into a boolean and "-1" into an
// integer when cells are filled. A column without a default, such as FShiftPr, keeps its empty
// cells.
const TColumn kAdvAddShapeColumns[] = {
    {"FName", tcChar40},
    {"FMainT", tcSmallInt, "1"},
    {"FMainC", tcChar40},
    {"FMixSec", tcSmallInt, "0"},
    {"FMixT", tcSmallInt, "0"},
    {"FMixC", tcChar40},
    {"FShiftT", tcSmallInt, "-1"},
    {"FShiftC", tcChar40},
    {"FShiftIn", tcSmallInt, "0"},
    {"FShiftPr", tcBoolean},
    {"FFidelity", tcBoolean},
    {"FOverTime", tcSmallInt, "5"},
    {"FSort", tcBoolean},
    {"FPrecision", tcSmallInt, "10"},
    {"FIgnMxIn", tcBoolean, "True"},
    {"FProtectElm", tcSmallInt, "0"},
    {"FProtectArt", tcSmallInt, "0"},
    {"FInterT", tcSmallInt, "-1"},
    {"FInterC", tcChar40},
    {"FPromoT", tcSmallInt, "-1"},
    {"FPromoC", tcChar40},
    {"FPromoIn", tcSmallInt, "0"},
};

const TColumn kAdvAddHardColumns[] = {
    {"FDate", tcDate},
    {"FTime", tcTime},
    {"FNumber", tcSmallInt, "0"},
    {"FName", tcChar64},
    {"FArtist", tcChar64},
    {"FPath", tcChar192},
};

const TColumn kAdvStartsColumns[] = {
    {"FGroup", tcChar40, "Default"},
    {"FName", tcChar64},
    {"FTime", tcTime},
    {"FPath", tcChar192},
    {"FStartVol", tcSmallInt},
    {"FEndVol", tcSmallInt},
    {"FStartTime", tcTime},
    {"FChkSize", tcInteger},
    {"FAbort", tcTime},
    {"FFadeInLen", tcTime},
    {"FFadeOutLen", tcTime},
    {"FMixOut", tcTime},
    {"FNoAutoMix", tcBoolean},
    {"FMixIn", tcTime},
    {"FHAmplif", tcSmallInt},
};

// The same columns as kJinglesColumns without FReserved. Sharing the jingles' list would make the
// structure check add that column to three more tables.
const TColumn kInfoRollsColumns[] = {
    {"FGroup", tcChar40, "Default"},
    {"FName", tcChar64},
    {"FPath", tcChar192},
    {"FStartVol", tcSmallInt},
    {"FEndVol", tcSmallInt},
    {"FStartTime", tcTime},
    {"FChkSize", tcInteger},
    {"FFadeInLen", tcTime},
    {"FFadeOutLen", tcTime},
    {"FMixOut", tcTime},
    {"FTime", tcTime},
    {"FNoAutoMix", tcBoolean},
    {"FMixIn", tcTime},
    {"FHAmplif", tcSmallInt},
};

// The position of an entry is its table number. SeedTableRows relies on 4, 6 and 33, and the
// creation window on the order, so an entry inserted in the middle would shift the meaning of the
// later numbers. The name gives the file name, except that Rep_ is a prefix completed with the
// month.
const TCatalogueEntry kCatalogue[kTableCount] = {
    {"WeekAir", "Эфирная неделя", "FDayOfWeek,FDate", 1, kWeekAirColumns, std::size(kWeekAirColumns)},
    {"Patterns", "Шаблоны суток", "FName", 1, kPatternsColumns, std::size(kPatternsColumns)},
    {"Hour", "Параметры часов", "FName", 1, kHourColumns, std::size(kHourColumns)},
    {"FormatHour", "Форматы часов", "FName,FNumber", 1, kFormatHourColumns, std::size(kFormatHourColumns)},
    {"UseStyle", "Категорий и стилей", "FName,FType", 1, kUseStyleColumns, std::size(kUseStyleColumns)},
    {"CatComby", "Cоставные категории", "FName,FType", 1, kCatCombyColumns, std::size(kCatCombyColumns)},
    {"Protect", "Защит плейлистера", "FName,FNumber", 1, kProtectColumns, std::size(kProtectColumns)},
    {"DefaultFader", "Настройки миксов", "FType", 1, kDefaultFaderColumns, std::size(kDefaultFaderColumns)},
    {"Preferences", "База предпочтений", "FName,FGroup", 1, kPreferencesColumns, std::size(kPreferencesColumns)},
    {"DayPart", "Часы выходов (Daypart)", "FName", 1, kDayPartColumns, std::size(kDayPartColumns)},
    {"DJEffect", "Эффекты DJ", "FNumber", 0, kDJEffectColumns, std::size(kDJEffectColumns)},
    {"BaseSong", "База песен", "FName,FArtist", 1, kBaseSongColumns, std::size(kBaseSongColumns)},
    {"SongGrpArt", "База дуэтов", "FID,FNumber", 1, kSongGrpArtColumns, std::size(kSongGrpArtColumns)},
    {"EditList", "Редактируемый плейлист", "FDate,FHour,FNumber", 0, kEditListColumns, std::size(kEditListColumns)},
    {"PlayList", "База плейлистов", "FDate,FHour,FNumber", 1, kEditListColumns, std::size(kEditListColumns)},
    {"History", "История плейлистов", "FDate,FHour,FNumber", 0, kHistoryColumns, std::size(kHistoryColumns)},
    {"Charts", "База чартов", "FGroup,FGroupType,FNumber", 1, kChartsColumns, std::size(kChartsColumns)},
    {"Jingles", "База джинглов", "FGroup,FName", 1, kJinglesColumns, std::size(kJinglesColumns)},
    {"BlocksTime", "Сетка минилистов", "FTime", 2, kBlocksTimeColumns, std::size(kBlocksTimeColumns)},
    {"BlockParm", "Параметры минилистов", "FName", 2, kBlockParmColumns, std::size(kBlockParmColumns)},
    {"Blocks", "Время выходов минилистов", "FDayOfWeek,FTime", 2, kBlocksColumns, std::size(kBlocksColumns)},
    {"SetBlock", "Содержимое минилистов", "FName,FNumber", 2, kSetBlockColumns, std::size(kSetBlockColumns)},
    {"BlockShed", "Расписания минилистов", "FDate,FTime", 2, kBlockShedColumns, std::size(kBlockShedColumns)},
    {"TextNet", "Сетка объявлений", "FTime", 3, kTextNetColumns, std::size(kTextNetColumns)},
    {"TextSet", "Расписание объявлений", "FDate,FTime,FNumber", 3, kTextSetColumns, std::size(kTextSetColumns)},
    {"Samples", "Образцы детектора", "FName", 1, kSamplesColumns, std::size(kSamplesColumns)},
    {"SetSampl", "Назначения образцов", "FNameBrd,FName", 1, kSetSamplColumns, std::size(kSetSamplColumns)},
    {"Rep_", "Отчеты о работе", "FDate,FTime", 0, kReportColumns, std::size(kReportColumns)},
    {"AdvNet", "Cетка рекламных блоков", "FDayOfWeek,FTime", 4, kAdvNetColumns, std::size(kAdvNetColumns)},
    {"AdvShape", "Шаблоны блоков рекламы", "FName", 4, kAdvShapeColumns, std::size(kAdvShapeColumns)},
    {"AdvBlock", "Рекламные блоки", "FDate,FTime,FNumber", 4, kAdvBlockColumns, std::size(kAdvBlockColumns)},
    {"AdvStore", "Архив рекламы", "FDate,FTime,FNumber", 4, kAdvBlockColumns, std::size(kAdvBlockColumns)},
    {"AdvRoll", "Рекламные ролики", "FName", 4, kAdvRollColumns, std::size(kAdvRollColumns)},
    {"AdvClient", "База клиентов", "FName", 4, kAdvClientColumns, std::size(kAdvClientColumns)},
    {"AdvCost", "Расценки рекламы", "FName,FType", 4, kAdvCostColumns, std::size(kAdvCostColumns)},
    {"AdvAgent", "Рекламных агентов", "FName", 4, kAdvAgentColumns, std::size(kAdvAgentColumns)},
    {"AdvOrder", "База заказов", "FYear,FOrder", 4, kAdvOrderColumns, std::size(kAdvOrderColumns)},
    {"ExclusionDays", "Дни исключений", "FStartDate,FStartTime", 1, kExclusionDaysColumns, std::size(kExclusionDaysColumns)},
    {"AdvAddShape", "Шаблоны добивок", "FName", 4, kAdvAddShapeColumns, std::size(kAdvAddShapeColumns)},
    {"AdvAddHard", "Жесткие добивки", "FDate,FTime,FNumber", 4, kAdvAddHardColumns, std::size(kAdvAddHardColumns)},
    {"AdvStarts", "База влетов", "FGroup,FName", 4, kAdvStartsColumns, std::size(kAdvStartsColumns)},
    {"AdvEnds", "База вылетов", "FGroup,FName", 4, kAdvStartsColumns, std::size(kAdvStartsColumns)},
    {"AdvFrees", "База пустышек", "FGroup,FName", 4, kAdvStartsColumns, std::size(kAdvStartsColumns)},
    {"AdvAdds", "Добивки блоков", "FGroup,FName", 4, kAdvStartsColumns, std::size(kAdvStartsColumns)},
    {"InfoRolls", "Инфо роликов", "FGroup,FName", 1, kInfoRollsColumns, std::size(kInfoRollsColumns)},
    {"Underlays", "База подложек", "FGroup,FName", 1, kInfoRollsColumns, std::size(kInfoRollsColumns)},
    {"Effects", "База эффектов", "FGroup,FName", 1, kInfoRollsColumns, std::size(kInfoRollsColumns)},
};

}  // namespace

std::string TableFieldSqlType(uint8_t typeCode)
{
    // Indexed by type code, so the order must follow the tc constants, as must the length table in
    // IsFieldTypeCompatible: code 6 is Char(40) here and 40 there.
    static const char* const kSqlTypes[tcTypeCodeCount] = {
        "AutoInc", "Boolean", "Numeric(10,2)", "DATE", "TIME", "Char(32)", "Char(40)",
        "Char(64)", "char(128)", "char(192)", "char(16)", "SMALLINT", "INTEGER", "FLOAT",
        "char(160)"};
    // A code past the table gives empty text instead of reading beyond the array.
    return typeCode < tcTypeCodeCount ? kSqlTypes[typeCode] : std::string();
}

std::unique_ptr<TTableDescriptor> GetTableDescriptor(int number)
{
    // Callers get null for a number outside the catalogue and must test for it unless they have
    // checked the number themselves.
    if (number < 0 || number >= kTableCount)
        return nullptr;
    const TCatalogueEntry& entry = kCatalogue[number];
    // The descriptor is a copy owned by the caller, so reordering its fields below leaves the
    // constant catalogue alone.
    auto descriptor = std::make_unique<TTableDescriptor>();
    descriptor->name = entry.name;
    descriptor->description = entry.description;
    descriptor->key = entry.key;
    descriptor->group = entry.group;
    descriptor->fields.reserve(entry.columnCount);
    for (size_t i = 0; i < entry.columnCount; ++i) {
        const TColumn& column = entry.columns[i];
        AddTableField(descriptor->fields, column.name, column.typeCode, column.defaultValue);
    }
    // The studio's copy of AdvShape orders its third to sixth columns FPreload, FFollow,
    // FAddReserv, FWaitTime; the structure check compares by name, so either program
    // accepts the other's table.
    if (number == kAdvShapeTable && !IsOfficeProgram()) {
        // Office order from the third column: FFollow, FPreload, FWaitTime, FAddReserv.
        std::vector<TTableFieldDef>& fields = descriptor->fields;
        std::swap(fields[2], fields[3]);
        std::swap(fields[4], fields[5]);
    }
    return descriptor;
}

void FreeTableDescriptor(std::unique_ptr<TTableDescriptor>& descriptor)
{
    descriptor.reset();
}

// Keeps at most 20 characters of the name and 32 of the default. A longer catalogue name would be
// shortened without a word, and the structure check would then look for the shortened one.
void AddTableField(std::vector<TTableFieldDef>& fields, const std::string& name,
                   uint8_t typeCode, const std::string& defaultValue)
{
    fields.push_back({CharLeft(name, 20), typeCode, CharLeft(defaultValue, 32)});
}

// ---------------------------------------------------------------------------------------
// Table folders and paths

namespace {
// A static inside a function is built on first use, so the folders can be set or read while other
// static objects are still being initialised.
TTableFolders& Folders()
{
    static TTableFolders folders;
    return folders;
}
}  // namespace

void SetTableFolders(const TTableFolders& folders)
{
    Folders() = folders;
}

// Returns a reference to the live setting: a caller that holds on to it sees the folders of a
// later SetTableFolders.
const TTableFolders& GetTableFolders()
{
    return Folders();
}

std::string JoinTableFolder(const std::string& folder, const std::string& fileName)
{
    // Without a folder the file name stands alone; a separator in front would make it a path from
    // the root.
    if (folder.empty())
        return fileName;
    const char last = folder.back();
    if (last == '/' || last == '\\')
        return folder + fileName;
    // The separator follows the folder's own style: C:\Base gets a backslash, /srv/base a slash. A
    // folder with both kinds, or with neither, gets a slash.
    const bool storedForm =
        folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    return folder + (storedForm ? '\\' : '/') + fileName;
}

std::string GetTablePath(int number)
{
    if (number < 0 || number >= kTableCount)
        return {};
    const std::string fileName = std::string(kCatalogue[number].name) + ".db";
    if (number == kEditListTable)
        return JoinTableFolder(ProgramFolder().string(), fileName);
    // Gives the bare Rep_.db in the reports folder; the file of a particular month is named by
    // GetRepTableName.
    if (number == kReportTable)
        return JoinTableFolder(Folders().report, fileName);
    return JoinTableFolder(Folders().bases, fileName);
}

// The result is the share of the file's blocks that its records do not need, so a well-packed
// table is near 0. With 100-byte records and 2 KB blocks, (2048 - 6) / 100 gives 20 records a
// block; 45 records need 3 blocks, and a file of 4 yields 1 - 3/4 = 0.25. The result is -1 when
// the file cannot be read or its header makes no sense.
double GetParadoxFillRatio(const std::string& path)
{
    if (path.empty())
        return -1;
    // Only the header is read, so the file is opened for reading alone.
    std::ifstream file(ResolveStoredPath(path), std::ios::binary);
    if (!file)
        return -1;
    unsigned char header[18];
    // A file shorter than these 18 bytes fails the read and gives -1.
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
        return -1;
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    if (fileSize < 0)
        return -1;

    // The header stores its numbers with the low byte first; they are put together byte by byte,
    // so the result does not depend on the machine's byte order.
    auto u16 = [&](int offset) { return unsigned(header[offset] | header[offset + 1] << 8); };
    const unsigned recordSize = u16(0);
    const unsigned headerSize = u16(2);
    const unsigned blockKb = header[5];
    // Each byte is widened to unsigned first, because shifting a high byte by 24 places as a
    // signed int could overflow.
    const int32_t records = int32_t(uint32_t(header[6]) | uint32_t(header[7]) << 8 |
                                    uint32_t(header[8]) << 16 | uint32_t(header[9]) << 24);
    const unsigned fileBlocks = u16(12);

    // A file shorter than its own stated header gives -1, and so does a record size of 0, which
    // would otherwise divide by zero just below.
    if (fileSize - std::streamoff(headerSize) < 0 || recordSize == 0)
        return -1;
    // A block's first 6 bytes hold its links, so fewer records fit than the block size alone
    // suggests; counting them in would call a full table partly empty.
    const int64_t perBlock = (int64_t(blockKb) * 1024 - 6) / recordSize;
    // Catches a record larger than its block and a stated block size of 0. It also keeps the next
    // division from dividing by zero.
    if (perBlock < 1)
        return 0;
    // A last, partly filled block counts as a whole one.
    const int64_t needed = records / perBlock + (records % perBlock != 0 ? 1 : 0);
    // A table without records gives 0 however many blocks it keeps, and the test of fileBlocks
    // guards the division. The ratio falls below 0 if the header counts fewer blocks than the
    // records need.
    if ((records >= 1 || needed >= 2) && fileBlocks > 0)
        return 1.0 - double(needed) / double(fileBlocks);
    return 0;
}

// The table name matters for ordinary tables alone: the edit list and the report table are found
// by their number, the latter as the file of the current month.
double GetTableFillRatio(int number, const std::string& tableName)
{
    std::string path;
    if (number == kEditListTable)
        path = GetTablePath(kEditListTable);
    else if (number == kReportTable)
        path = GetRepTableName(kReportTable, Date());
    else
        path = JoinTableFolder(Folders().bases, tableName + ".db");
    return GetParadoxFillRatio(path);
}


// ---------------------------------------------------------------------------------------
// What the table operations show on the way

TDataBaseUi& DataBaseUi()
{
    // Holds the hooks through which a program replaces what the table operations show. Without a
    // hook, idle steps and delays fall back to the shared functions, while splash and progress
    // calls do nothing.
    static TDataBaseUi ui;
    return ui;
}

TModalResult DataBaseMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // With a language object the box is shown by it; otherwise a plain request goes to the dialog
    // service, as happens in a test that never loads a language.
    if (Lang)
        return Lang->ShowTextDlg(text, type, buttons);
    MessageDialogRequest request;
    request.text = text;
    request.type = type;
    request.buttons = buttons;
    // Captions are filled in for the whole range of buttons and not just the requested ones,
    // because the array is indexed by button.
    for (int button = 0; button < MsgDlgBtnCount; ++button)
        request.captions[size_t(button)] = StandardButtonCaption(TMsgDlgBtn(button));
    return Dialogs().MessageDialog(request);
}

void DataBaseIdleStep()
{
    if (DataBaseUi().idleStep)
        DataBaseUi().idleStep(false);
    else
        IdleStep(false);
}

namespace {

void IdleStepOnce()
{
    DataBaseIdleStep();
}

void DelayMs(int ms)
{
    if (DataBaseUi().delay)
        DataBaseUi().delay(ms);
    else
        Delay(ms);
}

void CloseSplash()
{
    if (DataBaseUi().closeSplash)
        DataBaseUi().closeSplash();
}

void SetSplashStatus(const std::string& text)
{
    if (DataBaseUi().setSplashStatus)
        DataBaseUi().setSplashStatus(text);
}

void ShowProgress(const std::string& text, int percent)
{
    if (DataBaseUi().showProgress)
        DataBaseUi().showProgress(text, percent);
}

void ShowErrorBox(const std::string& text)
{
    DataBaseMessage(text, mtError, mbOKOnly);
}

// Any answer but Yes counts as No, so closing the box agrees to nothing.
bool AskWarningYesNo(const std::string& text)
{
    return DataBaseMessage(text, mtWarning, mbYesNo) == mrYes;
}

// A table path inside the double quotes of a statement: a quote in a folder name is doubled
// so that it cannot end the path early.
std::string QuotedPath(const std::string& path)
{
    return "\"" + StringReplaceAll(path, "\"", "\"\"") + "\"";
}

// A column name of a table file in a statement. The file may come from anywhere, so a name
// that is not a plain word is quoted, and cannot reach beyond its own DROP line.
std::string ColumnNameForSql(const std::string& name)
{
    // FName passes through as it is, while My Field comes out in double quotes. An empty name is
    // quoted too.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        // The cast is needed because std::isalnum is undefined for negative values, and non-ASCII
        // bytes are negative where char is signed.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    return plain ? name : "\"" + StringReplaceAll(name, "\"", "\"\"") + "\"";
}

// The file-name part of a path written either way.
std::string FileNamePart(const std::string& path)
{
    // A colon also ends the folder part, so C:Hour.db gives Hour.db. FolderPart does not cut there
    // and returns empty text for the same path.
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The folder part of a path, with its separator.
std::string FolderPart(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The CREATE TABLE statement of a catalogue entry, one line per column.
void AddCreateStatement(TQuery& query, const std::string& path, const TTableDescriptor& table)
{
    query.SQL.Add("Create TABLE " + QuotedPath(path) + " (");
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const TTableFieldDef& field = table.fields[i];
        // The 21 characters hold a name of the full 20 plus the blank that separates it from the
        // type.
        std::string line =
            CharLeft(field.name + " ", 21) + TableFieldSqlType(field.typeCode);
        // The last column closes the bracket and ends the statement; the others end with a comma.
        line += i + 1 < table.fields.size() ? "," : ");";
        query.SQL.Add(line);
    }
}

// Names the columns in the order of the values in the rows below. FType comes first here, unlike
// in the table itself, so this list and the rows must change together.
const char kUseStyleSeedColumns[] = "FType,FName,FSlipping,FCategorySlip,FProtectName";
// Each row is the finished inside of a VALUES list, with its quotes in place. The second category
// slips to the first, and both name protection templates that kProtectSeedRows creates, so the
// spelling has to agree in both lists.
const char* const kUseStyleSeedRows[] = {
        R"(0,"Архив",499,"","Default")",
        R"(0,"Горячая ротация",50,"Архив","Горячая Ротация")",
        R"(1,"Acid","","","")",
        R"(1,"Blues","","","")",
        R"(1,"Chanson","","","")",
        R"(1,"Classical","","","")",
        R"(1,"Comedy","","","")",
        R"(1,"Country","","","")",
        R"(1,"Disco","","","")",
        R"(1,"Folklore","","","")",
        R"(1,"Heavy Metal","","","")",
        R"(1,"Hip-Hop","","","")",
        R"(1,"Instrumental","","","")",
        R"(1,"Jazz","","","")",
        R"(1,"Pop","","","")",
        R"(1,"Rap","","","")",
        R"(1,"Rave","","","")",
        R"(1,"Retro","","","")",
        R"(1,"Rock","","","")",
        R"(1,"Rock-n-Roll","","","")",
        R"(1,"Techno","","","")",
        R"(1,"Other","","","")",
        R"(2,"Счастливый","","","")",
        R"(2,"Веселый","","","")",
        R"(2,"Нейтральный","","","")",
        R"(2,"Грустный","","","")",
        R"(2,"Несчастный","","","")",
        R"(3,"Русский","","","")",
        R"(3,"Английский","","","")",
        R"(3,"Другое","","","")",
        R"(4,"Мужской","","","")",
        R"(4,"Женский","","","")",
        R"(4,"Группа","","","")",
        R"(4,"Другое","","","")",
};

// FPenalty is not listed, so it stays empty in the seed rows.
const char kProtectSeedColumns[] = "FName,FNumber,FType,FValue,FParm1,FParm2";
const char* const kProtectSeedRows[] = {
        R"("Горячая Ротация",0,0,10,"","")",
        R"("--[COMMON]--",0,0,10,"","")",
        R"("Default",0,0,20,"","")",
};

const char kAdvClientSeedColumns[] = "FName,FShortName,FPayTable";
const char* const kAdvClientSeedRows[] = {
    R"("Реклама нашей радиостанции","Своя реклама","Default")",
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation and seed rows

bool CreateTable(const std::string& path, int number)
{
    // A number outside the catalogue returns false without a message; a failed statement returns
    // false after an error box.
    auto descriptor = GetTableDescriptor(number);
    if (!descriptor)
        return false;
    TQuery query;
    query.SQL.Clear();
    AddCreateStatement(query, path, *descriptor);
    FreeTableDescriptor(descriptor);
    try {
        query.ExecSQL();
    } catch (const std::exception& error) {
        if (IsOfficeProgram())  // the studio keeps its start-up window up
            CloseSplash();
        ShowErrorBox(std::string("Ошибка работы с Базой данных!\r") + error.what() + "\r" +
                     "\r" + "Возможные решения проблемы:" + "\r" +
                     "1. Перезагрузите компьютер" + "\r" +
                     "2. Проверьте установки путей к базам данных" + "\r" +
                     "3. Переустановите BDE (Borland Database Engine)" + "\r" +
                     "4. Свяжитесь с автором программы для разрешения проблемы");
        return false;
    }
    // Runs outside the try block: an exception from a seed row goes on to the caller, and the
    // table just created stays with the rows inserted so far.
    SeedTableRows(query, path, number);
    return true;
}

void SeedTableRows(TQuery& query, const std::string& path, int number)
{
    // Taking the rows by reference to the array keeps their length, so one lambda serves seed
    // lists of different sizes.
    auto insertAll = [&](const char* columns, auto& rows) {
        for (const char* values : rows)
            InsertSeedRow(query, path, columns, values);
    };
    // The numbers are catalogue positions: 4 is UseStyle, 6 is Protect and 33 is AdvClient. Other
    // tables start empty.
    if (number == 4)
        insertAll(kUseStyleSeedColumns, kUseStyleSeedRows);
    else if (number == 6)
        insertAll(kProtectSeedColumns, kProtectSeedRows);
    else if (number == 33)
        insertAll(kAdvClientSeedColumns, kAdvClientSeedRows);
}

// Works on the caller's query, which is closed and cleared first and left with no SQL lines for
// the next row. Columns and values go into the statement as written, so they must arrive as
// finished SQL; the path is quoted here.
void InsertSeedRow(TQuery& query, const std::string& path, const std::string& columns,
                   const std::string& values)
{
    query.Close();
    query.SQL.Clear();
    query.SQL.Add("INSERT INTO " + QuotedPath(path));
    query.SQL.Add("(" + columns + ")");
    query.SQL.Add("VALUES (" + values + ");");
    query.ExecSQL();
    query.SQL.Clear();
}

// ---------------------------------------------------------------------------------------
// Structure check and upgrade

bool IsFieldTypeCompatible(TFieldType fieldClass, int dataSize, uint8_t typeCode)
{
    // The class must match exactly: an integer column where the catalogue says SMALLINT counts as
    // wrong although its values might fit, and leads to a rebuild.
    switch (typeCode) {
    case tcBoolean:
        return fieldClass == TFieldType::ftBoolean;
    case tcNumeric:
    case tcFloat:
        return fieldClass == TFieldType::ftFloat;
    case tcDate:
        return fieldClass == TFieldType::ftDate;
    case tcTime:
        return fieldClass == TFieldType::ftTime;
    case tcSmallInt:
        return fieldClass == TFieldType::ftSmallint;
    case tcInteger:
        return fieldClass == TFieldType::ftInteger;
    case tcChar32:
    case tcChar40:
    case tcChar64:
    case tcChar128:
    case tcChar192:
    case tcChar16:
    case tcChar160: {
        // Indexed by type code; the zeros stand at codes that do not reach this branch.
        static const int kLengths[tcTypeCodeCount] = {0, 0, 0, 0, 0, 32, 40, 64, 128, 192, 16,
                                                      0, 0, 0, 160};
        // The data size is one more than the declared length, so a Char(40) column must report 41.
        // A longer column is as wrong as a shorter one.
        return fieldClass == TFieldType::ftString && dataSize == kLengths[typeCode] + 1;
    }
    default:  // AutoInc and codes past the table match anything
        return true;
    }
}

void ShowConvertProgress(const std::string& text, int percent)
{
    // The number is padded to three places, so the text keeps its width as it counts:
    // D:\Base\Hour.db at 5 percent gives "Convert Hour.db   5%... Wait".
    const std::string status = Format("Convert %s %3d%%... Wait", {FileNamePart(text), percent});
    // The office splash line holds 64 characters; the studio's start-up line takes it whole.
    SetSplashStatus(IsOfficeProgram() ? CharLeft(status, 64) : status);
    IdleStepOnce();
}

// Returns 0 when the table fits or was upgraded, -1 for an empty path or a number outside the
// catalogue, 1 when the table cannot be opened, and 2 when the ALTER or the rebuild failed.
int CheckTableStructure(const std::string& path, int number)
{
    IdleStepOnce();
    if (path.empty() || number < 0 || number >= kTableCount)
        return -1;
    auto descriptor = GetTableDescriptor(number);

    // A read-only copy (restored from a CD, say) must become writable to be upgraded.
    const std::filesystem::path file = ResolveTablePath(path);
    std::error_code ignored;
    // The write bit is added to the permissions already there. An error is ignored at this point,
    // because a file that stays read-only makes a later step fail with its own result.
    if (std::filesystem::exists(file, ignored))
        std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);

    std::vector<TFieldDef> existing;
    try {
        TTable table;
        table.TableName = path;
        table.Open();
        // The definitions are copied out and the table closed, so that this look at the structure
        // does not hold the file when ALTER or the rebuild needs it.
        existing.assign(table.FieldDefs().begin(), table.FieldDefs().end());
        table.Close();
    } catch (const std::exception&) {
        return 1;
    }

    bool rebuildNeeded = false;
    // Marks the columns of the file that the catalogue knows. What stays unmarked is dropped
    // below, together with its data.
    std::vector<bool> matched(existing.size(), false);
    std::vector<std::string> lines;
    for (const TTableFieldDef& field : descriptor->fields) {
        bool found = false;
        for (size_t i = 0; i < existing.size(); ++i) {
            // Columns are matched by name and not by position, so a file with another column order
            // passes unchanged.
            if (!SameText(existing[i].Name, field.name))
                continue;
            found = true;
            matched[i] = true;
            // A wrong type or size is just noted here; the ALTER statement adds and drops columns,
            // and converting values is left to the rebuild.
            if (!IsFieldTypeCompatible(existing[i].DataType, existing[i].DataSize,
                                       field.typeCode))
                rebuildNeeded = true;
            break;
        }
        if (!found)
            lines.push_back("ADD " + field.name + " " + TableFieldSqlType(field.typeCode) + ",");
    }
    for (size_t i = 0; i < existing.size(); ++i)
        if (!matched[i])
            lines.push_back("DROP " + ColumnNameForSql(existing[i].Name) + ",");

    if (!lines.empty()) {
        SetSplashStatus("Convert base " + FileNamePart(path) + "... Wait");
        DelayMs(5);
        // Each line was built with a comma at its end, and the last comma becomes the end of the
        // statement: a single "ADD FHPeakLevel SMALLINT," turns into "ADD FHPeakLevel SMALLINT;".
        // The test for an empty list above makes back() valid.
        lines.back().back() = ';';
        TQuery query;
        query.SQL.Add("ALTER TABLE " + QuotedPath(path));
        for (const std::string& line : lines)
            query.SQL.Add(line);
        try {
            query.ExecSQL();
        } catch (const std::exception& error) {
            ShowErrorBox(std::string("Произошла ошибка при работе c BDE! \r") + error.what());
            // The rebuild and the filling of defaults are skipped after a failed ALTER, and the
            // caller learns of it through the result.
            return 2;
        }
    }

    IdleStepOnce();
    // Comes after the ALTER, so the file already has the catalogue's columns by name and what
    // remains is to convert their contents.
    if (rebuildNeeded) {
        DelayMs(10);
        // A table left with a column of the wrong type or size is not upgraded, whatever
        // the copy's fate: the caller hears of it.
        if (!RebuildTable(path, number, false))
            return 2;
    }
    // Runs after each check that gets this far, not just after a column was added. A cell emptied
    // since then gets its default back at the next check.
    FillNewFieldDefaults(path, number);
    return 0;
}

void FillNewFieldDefaults(const std::string& path, int number)
{
    auto descriptor = GetTableDescriptor(number);
    if (!descriptor)
        return;
    // One UPDATE per defaulted column: every empty cell gets the default in one atomic
    // statement instead of one write per row.
    for (const TTableFieldDef& field : descriptor->fields) {
        if (field.defaultValue.empty())
            continue;
        try {
            TQuery query;
            query.SQL.Add("UPDATE " + QuotedPath(path));
            // The value goes in as a typed parameter, so the default's text needs no quoting and
            // the switch below decides the type it is sent as.
            query.SQL.Add("SET " + field.name + " = :Def");
            query.SQL.Add("WHERE " + field.name + " IS NULL");
            TParam& value = query.ParamByName("Def");
            switch (field.typeCode) {
            case tcBoolean:
                // A boolean default other than True is sent as false.
                value.SetAsBoolean(SameText(field.defaultValue, "True"));
                break;
            case tcSmallInt:
            case tcInteger:
                value.SetAsInteger(StrToInt(field.defaultValue));
                break;
            case tcNumeric:
            case tcFloat:
                value.SetAsFloat(StrToFloat(field.defaultValue));
                break;
            default:
                value.SetAsString(field.defaultValue);
                break;
            }
            query.ExecSQL();
        } catch (const std::exception&) {
            // Leaves the whole loop: the columns after this one are not tried either.
            return;  // a table that cannot be written keeps its empty cells
        }
    }
}

// ---------------------------------------------------------------------------------------
// Rebuild

namespace {

using paradox::FieldType;
using paradox::Value;

constexpr int64_t kMsPerDay = 86400000;

// The time of day of a TDateTime in whole milliseconds.
int64_t MsOfDay(TDateTime value)
{
    // The fraction counts as positive on both sides of day zero, as is usual for TDateTime: -1.25
    // is a quarter of a day, 21,600,000 ms or 06:00.
    int64_t ms = std::llround(std::fabs(value - std::trunc(value)) * double(kMsPerDay));
    // A moment just before midnight can round up to 86,400,000, which is no time of day, so it is
    // held at 86,399,999.
    return std::min(ms, kMsPerDay - 1);
}

// A whole number that fits the column, else nothing (the cell stays empty).
std::optional<Value> FittingInteger(int64_t value, uint8_t typeCode)
{
    // The range is the same on both sides of zero, so -32768 is refused for a SMALLINT although 16
    // bits could hold it.
    const int64_t limit = typeCode == tcSmallInt ? 32767 : 2147483647;
    if (value < -limit || value > limit)
        return std::nullopt;
    return Value::Integer(value);
}

// A value of the old table as the catalogue column of `typeCode` takes it, the way the
// engine's field objects convert between classes. Nothing when it cannot be converted:
// the cell of the copy then stays empty.
std::optional<Value> ConvertForColumn(const Value& source, FieldType sourceType,
                                      uint8_t typeCode)
{
    // An empty source is a successful conversion to an empty value, unlike nullopt, which reports
    // that there was something that could not be converted. The cell ends up empty either way.
    if (source.isNull())
        return Value();
    const bool sourceIsText = source.kind() == Value::Kind::Text;
    switch (typeCode) {
    case tcBoolean:
        // Text must be one of the four spellings below; something like "1" is not taken as true
        // but leaves the cell empty.
        if (sourceIsText) {
            if (SameText(source.asText(), "True") || SameText(source.asText(), "T"))
                return Value::Bool(true);
            if (SameText(source.asText(), "False") || SameText(source.asText(), "F"))
                return Value::Bool(false);
            return std::nullopt;
        }
        return Value::Bool(source.asBool());
    case tcDate:
        switch (sourceType) {
        case FieldType::Date:
            return source;
        case FieldType::Timestamp:
            // A timestamp is read as days with a fraction, and cutting off the fraction leaves the
            // date: 39000.75 becomes day 39000.
            return Value::Integer(int64_t(std::trunc(source.asFloat())));
        case FieldType::Alpha: {
            TDateTime date;
            if (TryStrToDate(source.asText(), date))
                return Value::Integer(int64_t(std::trunc(date)));
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    case tcTime:
        switch (sourceType) {
        case FieldType::Time:
            return source;
        case FieldType::Short: {
            // Older tables kept these durations as whole minutes.
            const int64_t minutes = source.asInteger();
            // 90 minutes become 5,400,000 ms, or 01:30. From 1440 minutes on the value would no
            // longer be a time of day, so the cell stays empty.
            if (minutes < 0 || minutes >= 24 * 60)
                return std::nullopt;
            return Value::Integer(minutes * 60000);
        }
        case FieldType::Timestamp:
            return Value::Integer(MsOfDay(source.asFloat()));
        case FieldType::Date:
            // A date alone has no time of day and becomes midnight.
            return Value::Integer(0);
        case FieldType::Alpha: {
            TDateTime time;
            if (TryStrToTime(source.asText(), time))
                return Value::Integer(MsOfDay(time));
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    case tcChar32:
    case tcChar40:
    case tcChar64:
    case tcChar128:
    case tcChar192:
    case tcChar16:
    case tcChar160:
        switch (sourceType) {
        case FieldType::Alpha:
        case FieldType::Memo:
        case FieldType::FormattedMemo:
            // Text is handed on at its full length; nothing is cut to the new column's size here.
            return source;
        case FieldType::Logical:
            return Value::Text(source.asBool() ? "True" : "False");
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
            return Value::Text(IntToStr(source.asInteger()));
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Bcd:
            return Value::Text(FloatToStr(source.asFloat()));
        case FieldType::Date:
            return Value::Text(DateToStr(TDateTime(source.asInteger())));
        case FieldType::Time:
            // Times are stored in milliseconds and TimeToStr takes a fraction of a day: 43,200,000
            // becomes 0.5, which is noon.
            return Value::Text(TimeToStr(double(source.asInteger()) / double(kMsPerDay)));
        case FieldType::Timestamp:
            return Value::Text(DateTimeToStr(source.asFloat()));
        default:
            return std::nullopt;
        }
    case tcFloat:
    case tcNumeric:
        switch (sourceType) {
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Bcd:
        case FieldType::Timestamp:
            return Value::Float(source.asFloat());
        case FieldType::Date:
            return Value::Float(double(source.asInteger()));
        case FieldType::Time:
            // A time becomes a fraction of a day, the TDateTime form, so 21,600,000 ms gives 0.25.
            return Value::Float(double(source.asInteger()) / double(kMsPerDay));
        case FieldType::Alpha: {
            double number;
            if (TryStrToFloat(source.asText(), number))
                return Value::Float(number);
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    case tcSmallInt:
    case tcInteger:
        switch (sourceType) {
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
        case FieldType::Logical:
            return FittingInteger(source.asInteger(), typeCode);
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Bcd: {
            // Rounded to the nearest whole number and not cut, with halves going away from zero:
            // 2.5 gives 3 and -2.5 gives -3.
            const double number = std::round(source.asFloat());
            // Written as a negated test so that NaN, for which any comparison is false, is refused
            // too. It must come before the cast, which is undefined for values outside int64_t.
            if (!(std::fabs(number) <= 2147483647.0))
                return std::nullopt;
            return FittingInteger(int64_t(number), typeCode);
        }
        case FieldType::Alpha: {
            int number;
            // Blanks around the digits are removed first, so a padded number in a text column
            // still converts.
            if (TryStrToInt(Trim(source.asText()), number))
                return FittingInteger(number, typeCode);
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    default:  // AutoInc and codes past the table are numbered or left by the engine
        return Value();
    }
}

// Orders record numbers by the key columns the way ORDER BY does: blanks first, numbers by
// value, texts in code page 1251 byte order.
int CompareValues(const Value& a, const Value& b)
{
    // With a empty and b filled this is 0 - 1 = -1, which puts the blank first; two blanks give 0
    // and leave the decision to the next key column.
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    if (a.kind() == Value::Kind::Text || b.kind() == Value::Kind::Text)
        return CompareCp1251(a.asText(), b.asText());
    const double x = a.asFloat();
    const double y = b.asFloat();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Returns record numbers in key order and moves no record. Records with equal keys keep their
// order in the file because the sort is stable.
std::vector<size_t> KeyOrder(const paradox::TableSnapshot& rows, const std::string& key,
                             const paradox::ParadoxTable& table)
{
    std::vector<size_t> keyFields;
    std::string rest = key;
    // The loop's last part uses the comma found in the body. For "FName,FNumber" the first pass
    // takes FName and leaves FNumber; the second finds no comma, which empties the rest and ends
    // the loop.
    for (size_t comma; !rest.empty(); rest = comma == std::string::npos ? "" : rest.substr(comma + 1)) {
        comma = rest.find(',');
        // A key column that the old table lacks is passed over, and the sort uses the others. With
        // none found the file order remains.
        if (auto index = table.FindField(Trim(rest.substr(0, comma))))
            keyFields.push_back(*index);
    }
    std::vector<size_t> order(rows.RecordCount());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t field : keyFields) {
            const int c = CompareValues(rows.Get(a, field), rows.Get(b, field));
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    return order;
}

void DeleteTableQuietly(const std::filesystem::path& file)
{
    try {
        paradox::DeleteTable(file);
    } catch (const std::exception&) {
        // a copy that cannot be removed now is removed by the next rebuild
    }
}

// A rebuild with the progress window reports there, while one started by the structure check
// writes to the splash line.
void ReportProgress(bool withProgressWindow, const std::string& caption, int percent)
{
    if (withProgressWindow)
        ShowProgress(caption, percent);
    else
        ShowConvertProgress(caption, percent);
}

// Carries every record of the old table into the copy, in one statement of the copy.
void CopyRecords(paradox::ParadoxTable& oldTable, const std::filesystem::path& copyFile,
                 const TTableDescriptor& table, bool withProgressWindow)
{
    paradox::OpenOptions exclusive;
    // The copy is opened exclusively while it is being filled.
    exclusive.mode = paradox::OpenMode::Exclusive;
    auto copy = paradox::ParadoxTable::Open(copyFile, exclusive);
    // The records are counted, sorted and read from this one snapshot, so the record numbers in
    // the order list stay valid throughout the copy.
    const auto rows = oldTable.Snapshot();

    // Where each catalogue column comes from in the old table and goes to in the copy.
    struct Route {
        // An empty "from" means the catalogue column is new to this table; its cells in the copy
        // are left empty.
        std::optional<size_t> from;
        std::optional<size_t> to;
        uint8_t typeCode;
    };
    std::vector<Route> routes;
    // Columns are looked up by name once, before the records, so the order of columns may differ
    // between the two files. A column of the old table that the catalogue does not know gets no
    // route and is left behind.
    for (const TTableFieldDef& field : table.fields)
        routes.push_back({oldTable.FindField(field.name), copy->FindField(field.name),
                          field.typeCode});

    std::vector<size_t> order;
    // With the progress window the copy is written in key order; an upgrade during the structure
    // check keeps the records in the order they had.
    if (withProgressWindow && !table.key.empty()) {
        order = KeyOrder(*rows, table.key, oldTable);
    } else {
        order.resize(rows->RecordCount());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
    }

    // The records belong to one write statement that is committed after the loop. An exception
    // before that ends in RebuildTable, which deletes the copy and keeps the old table.
    paradox::WriteStatement statement(*copy);
    const size_t fieldCount = copy->Fields().size();
    size_t copied = 0;
    for (size_t record : order) {
        paradox::Record values(fieldCount);
        for (const Route& route : routes) {
            // Counter columns are skipped, so their old numbers are not carried over by this code.
            if (!route.from || !route.to || route.typeCode == tcAutoInc ||
                route.typeCode >= tcTypeCodeCount)
                continue;
            try {
                const Value value = rows->Get(record, *route.from);
                const FieldType type = oldTable.Fields()[*route.from].type;
                if (auto converted = ConvertForColumn(value, type, route.typeCode))
                    values[*route.to] = *converted;
            } catch (const std::exception&) {
                // a value that cannot be read or converted leaves its cell empty
            }
        }
        statement.Append(values);
        // Progress moves after each 200 records: at 400 of 1000 it shows 400 * 100 / 1000 = 40. A
        // table with fewer than 200 shows no step in between.
        if (++copied % 200 == 0) {
            ReportProgress(withProgressWindow, table.description,
                           int(copied * 100 / std::max<size_t>(order.size(), 1)));
            IdleStepOnce();
        }
    }
    statement.Commit();
}

}  // namespace

// Copies the records into a new file of the catalogue's structure and then swaps it for the old
// one. True means the swap was done or there was no file to rebuild. False means the new file did
// not take its place: the old rows are then still under the table's name or, if the renaming back
// failed as well, in the .bak file.
bool RebuildTable(const std::string& path, int number, bool withProgressWindow)
{
    const std::filesystem::path file = ResolveTablePath(path);
    std::error_code error;
    // A missing table is no failure: there are no records to carry over.
    if (!std::filesystem::exists(file, error))
        return true;
    auto descriptor = GetTableDescriptor(number);
    if (!descriptor)
        return false;

    // The copy is made in a Temp folder beside the table: D:\Base\Hour.db is copied to
    // D:\Base\Temp\Hour.db. Keeping it under the same folder lets the last step be a rename
    // instead of a second copy.
    const std::string tempFolder = FolderPart(path) + "Temp";
    const std::filesystem::path tempFolderOnDisk = ResolveStoredPath(tempFolder);
    std::filesystem::create_directories(tempFolderOnDisk, error);
    // The creation's own error is not consulted, because an existing folder is fine; this test
    // decides.
    if (!std::filesystem::is_directory(tempFolderOnDisk, error)) {
        ShowErrorBox("Не могу создать папку " + tempFolder);
        return false;
    }

    const std::string copyPath = JoinTableFolder(tempFolder, FileNamePart(path));
    const std::filesystem::path copyFile = ResolveTablePath(copyPath);
    // Lets go of anything this thread's SQL session still holds on a copy from an earlier attempt,
    // so that it does not stand in the way of the deletion.
    SqlSession::Current().Forget(copyFile);
    if (std::filesystem::exists(copyFile, error)) {
        try {
            paradox::DeleteTable(copyFile);
        } catch (const std::exception&) {
        }
        // Whether the old copy is gone is judged by looking for the file and not by the exception,
        // since the CREATE below needs the name to be free.
        if (std::filesystem::exists(copyFile, error)) {
            ShowErrorBox("Не могу удалить файл предыдущего архивирования: " + copyPath);
            return false;
        }
    }

    {
        // The query has a scope of its own, so it is destroyed before CopyRecords opens the new
        // file exclusively.
        TQuery query;
        AddCreateStatement(query, copyPath, *descriptor);
        try {
            query.ExecSQL();
        } catch (const std::exception&) {
            SqlSession::Current().Forget(copyFile);
            // The statement may have left part of a file behind; it is removed so that the next
            // attempt finds the name free.
            DeleteTableQuietly(copyFile);
            return false;
        }
    }

    const std::string caption = descriptor->description;
    ReportProgress(withProgressWindow, caption, 0);
    DelayMs(10);

    // The statements of this thread must not keep the old file or the copy open across the
    // swap. The old table is held exclusively from before the copy until the copy has taken
    // its place, so no other program writes a row the copy would miss.
    SqlSession::Current().Forget(file);
    SqlSession::Current().Forget(copyFile);
    std::unique_ptr<paradox::ParadoxTable> oldTable;
    try {
        paradox::OpenOptions exclusive;
        exclusive.mode = paradox::OpenMode::Exclusive;
        // The open fails while another program uses the table. The rebuild then ends in the catch
        // below with the old file untouched.
        oldTable = paradox::ParadoxTable::Open(file, exclusive);
        // A damaged table is left for the repair tool: a copy would keep only what still
        // reads and the swap would delete the rest.
        if (!oldTable->Damage().empty())
            throw paradox::EParadoxError(oldTable->Damage());
        // The progress flag also decides whether the records are sorted by key.
        CopyRecords(*oldTable, copyFile, *descriptor, withProgressWindow);
    } catch (const std::exception&) {
        // Nothing was swapped: the old table stays as it was.
        if (withProgressWindow)
            ShowProgress("", -1);
        DeleteTableQuietly(copyFile);
        return false;
    }
    if (withProgressWindow)
        ShowProgress("", -1);
    else
        ShowConvertProgress(caption, 100);
    FreeTableDescriptor(descriptor);
    DelayMs(10);

    // Swap: the old file steps aside to .bak, the copy moves in, the .bak goes. No rename
    // here may replace a file that is still there.
    std::filesystem::path bak = file;
    bak.replace_extension(".bak");
    // A .bak already there would make the rename below fail, because it refuses to replace a file.
    // If it cannot be removed the rebuild is given up while the old table is still in place.
    if (std::filesystem::exists(bak, error)) {
        std::filesystem::remove(bak, error);
        if (std::filesystem::exists(bak, error)) {
            DeleteTableQuietly(copyFile);
            return false;
        }
    }
    int failures = 0;
    // The loop is normally left by the break after the first successful rename. If the file
    // vanishes in the meantime, the condition ends it.
    while (std::filesystem::exists(file, error)) {
        try {
            paradox::RenameFileNoReplace(file, bak);
            break;
        } catch (const std::exception&) {
            DelayMs(200);
            // The question comes at the eleventh failure, after about 11 * 200 ms = 2.2 seconds.
            // Yes starts a new round of attempts.
            if (++failures > 10) {
                if (!AskWarningYesNo("Невозможно заменить файл базы. Повторить попытку?"))
                    break;
                // Without the reset the question would come back after each further failure.
                failures = 0;
            }
        }
    }
    try {
        // If the user gave up, the old file still has its name and this rename fails on it, which
        // leads to the catch and the result false.
        paradox::RenameFileNoReplace(copyFile, file);
    } catch (const std::exception&) {
        // The old table goes back in place rather than leave the table missing (the next
        // start would offer to create it empty); the copy stays in the Temp folder.
        if (!std::filesystem::exists(file, error)) {
            try {
                paradox::RenameFileNoReplace(bak, file);
            } catch (const std::exception&) {
                // the old rows stay in the .bak file
            }
        }
        return false;
    }
    // A .bak that cannot be deleted does not undo the success; the next rebuild removes it before
    // it swaps.
    std::filesystem::remove(bak, error);
    // The name now belongs to another file, so the session must open it afresh for the next
    // statement.
    SqlSession::Current().Forget(file);
    return true;
}
