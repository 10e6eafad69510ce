/*
 * Holds the table catalogue as constant arrays and turns one row of it at a time into a descriptor
 * the caller owns. A table number is an index into kCatalogue; the row found there points to a
 * column list, which GetTableDescriptor copies column by column through AddTableField. The arrays
 * never change, so callers may alter a descriptor without affecting later ones. The one thing that
 * varies at run time is the column order of AdvShape, which depends on the program kind at the
 * moment of the call. TableFieldSqlType stands apart from this path and maps a column's type code
 * to its SQL text.
 */
#include "shared/station/DataBaseCatalogue.h"

#include <iterator>

#include "platform/rtl/Text.h"
#include "shared/ProgramKind.h"

namespace {

// One column as written in the lists below. It is an aggregate, so the braces fill the members in
// declaration order and a new member belongs at the end, where existing rows can leave it out.
struct TColumn {
    const char* name;
    uint8_t typeCode;
    // Rows with two values get this empty text. It must not become a null pointer, because
    // GetTableDescriptor passes it on as a std::string, which cannot be built from null.
    const char* defaultValue = "";
};

// One table of the catalogue. It refers to its column list by pointer and count, which lets
// several rows use one list while keeping their own name, caption, key and group.
struct TCatalogueEntry {
    const char* name;
    const char* description;
    // Column names joined by commas without blanks. Nothing here compares them with the column
    // list, so renaming a column means changing this text too; the catalogue test checks that each
    // part names a real column.
    const char* key;
    TTableGroup group;
    const TColumn* columns;
    // An array passed as a pointer loses its length, so the count is kept beside it. Both must
    // come from the same list: a larger count would make GetTableDescriptor read past the end of
    // the array.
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

// FHour precedes FNameHour here although the key is FName alone. List order decides the order of
// the descriptor's fields and has no bearing on the key, which comes from the catalogue row.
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

// The timing columns here are tcFloat, while BaseSong declares columns of the same names, such as
// FStartTime, FFadeInLen and FMixOut, as tcTime. Code that moves values between the two tables has
// to convert them. FHRMSLevel carries the default "-800", whereas FHPeakLevel next to it has none.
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

// A type belongs to a column of one table and not to its name. FSlipDate is a date here but a
// SMALLINT in UseStyle, and FProtect is a time here but Char(40) in FormatHour. Look up the type
// in the list of the table at hand before reading or writing a value.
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

// Used by both EditList and PlayList, so a column added, moved or retyped here changes both tables
// at once. A column meant for one of them needs a separate list and a changed catalogue row.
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

// Begins with the same date, hour and number columns as EditList, but it is a separate list: it
// leaves out the volume, fade and liner columns and ends in FAmp, a FLOAT, where EditList ends in
// FHAmplif, a SMALLINT. A change to the playlist columns therefore does not reach the history by
// itself.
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

// FGroupType is part of the key and has the default "0", so a cell left empty still ends up with a
// usable key value. FGroup and FNumber, the other key columns, have no default.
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

// The same columns in the same order as kInfoRollsColumns, with FReserved added before FHAmplif.
// That makes 15 columns against 14, so the two lists cannot be merged without changing one group
// of tables.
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

// The FStyle, FMood, FSex and FLanguage columns are Char(40) here but Char(32) in the playlist and
// history lists. Text from those tables fits in here, while copying the other way may cut it.
// FSize is a FLOAT, unlike the TIME columns of that name in the advertising tables.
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

// This is the office order. GetTableDescriptor rearranges the columns at indexes 2 to 5 by
// position for other program kinds, so inserting or removing a column before FAnn requires
// adjusting the swaps there as well. Columns from FAnn onwards can be extended without touching
// them.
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

// Serves AdvBlock and its archive AdvStore. Keeping one list means that rows have the same shape
// in both tables, and an edit here applies to the archive too.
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

// Defaults are written as text whatever the column type, so the SMALLINT columns FType, FFSize and
// FMode carry "0", "3599" and "0". FName and FType form the key and both have defaults;
// FDayOfWeek, FHour and the price columns stay without one.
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

// FYear comes before FOrder in the key, so order numbers need to be unique only within a year.
// ForAgent is spelled without the second capital on purpose of lookup: the name is compared as
// text by the test, so it has to stay as it is.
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

// The defaults differ between columns of the same type: "-1", "0", "1", "5" and "10" all occur on
// SMALLINT columns. An empty default and "0" are different things, because an empty one supplies
// no value at all. FIgnMxIn is the one Boolean here with a default, written as "True".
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

// Shared by AdvStarts, AdvEnds, AdvFrees and AdvAdds, so an edit reaches four tables. It differs
// from kInfoRollsColumns in having FAbort and in placing FTime third instead of after FMixOut.
// Code that relies on column positions cannot treat the two lists alike.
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

// Shared by InfoRolls, Underlays and Effects. FGroup is part of the key of all three tables and
// falls back to "Default", so elements without a group of their own are collected under one name.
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

// The position of a row is its table number, from 0 for WeekAir to 46 for Effects. Inserting or
// moving a row renumbers the ones after it, which changes what existing numbers return. Too many
// rows fail to compile, but too few leave null names at the end that GetTableDescriptor would try
// to copy. EditList, History, DJEffect and Rep_ belong to no group.
const TCatalogueEntry kCatalogue[kTableCount] = {
    {"WeekAir", "Эфирная неделя", "FDayOfWeek,FDate", TTableGroup::MusicAndSchedule, kWeekAirColumns, std::size(kWeekAirColumns)},
    {"Patterns", "Шаблоны суток", "FName", TTableGroup::MusicAndSchedule, kPatternsColumns, std::size(kPatternsColumns)},
    {"Hour", "Параметры часов", "FName", TTableGroup::MusicAndSchedule, kHourColumns, std::size(kHourColumns)},
    {"FormatHour", "Форматы часов", "FName,FNumber", TTableGroup::MusicAndSchedule, kFormatHourColumns, std::size(kFormatHourColumns)},
    {"UseStyle", "Категорий и стилей", "FName,FType", TTableGroup::MusicAndSchedule, kUseStyleColumns, std::size(kUseStyleColumns)},
    {"CatComby", "Составные категории", "FName,FType", TTableGroup::MusicAndSchedule, kCatCombyColumns, std::size(kCatCombyColumns)},
    {"Protect", "Защит плейлистера", "FName,FNumber", TTableGroup::MusicAndSchedule, kProtectColumns, std::size(kProtectColumns)},
    {"DefaultFader", "Настройки миксов", "FType", TTableGroup::MusicAndSchedule, kDefaultFaderColumns, std::size(kDefaultFaderColumns)},
    {"Preferences", "База предпочтений", "FName,FGroup", TTableGroup::MusicAndSchedule, kPreferencesColumns, std::size(kPreferencesColumns)},
    {"DayPart", "Часы выходов (Daypart)", "FName", TTableGroup::MusicAndSchedule, kDayPartColumns, std::size(kDayPartColumns)},
    {"DJEffect", "Эффекты DJ", "FNumber", TTableGroup::None, kDJEffectColumns, std::size(kDJEffectColumns)},
    {"BaseSong", "База песен", "FName,FArtist", TTableGroup::MusicAndSchedule, kBaseSongColumns, std::size(kBaseSongColumns)},
    {"SongGrpArt", "База дуэтов", "FID,FNumber", TTableGroup::MusicAndSchedule, kSongGrpArtColumns, std::size(kSongGrpArtColumns)},
    {"EditList", "Редактируемый плейлист", "FDate,FHour,FNumber", TTableGroup::None, kEditListColumns, std::size(kEditListColumns)},
    {"PlayList", "База плейлистов", "FDate,FHour,FNumber", TTableGroup::MusicAndSchedule, kEditListColumns, std::size(kEditListColumns)},
    {"History", "История плейлистов", "FDate,FHour,FNumber", TTableGroup::None, kHistoryColumns, std::size(kHistoryColumns)},
    {"Charts", "База чартов", "FGroup,FGroupType,FNumber", TTableGroup::MusicAndSchedule, kChartsColumns, std::size(kChartsColumns)},
    {"Jingles", "База джинглов", "FGroup,FName", TTableGroup::MusicAndSchedule, kJinglesColumns, std::size(kJinglesColumns)},
    {"BlocksTime", "Сетка минилистов", "FTime", TTableGroup::Minilists, kBlocksTimeColumns, std::size(kBlocksTimeColumns)},
    {"BlockParm", "Параметры минилистов", "FName", TTableGroup::Minilists, kBlockParmColumns, std::size(kBlockParmColumns)},
    {"Blocks", "Время выходов минилистов", "FDayOfWeek,FTime", TTableGroup::Minilists, kBlocksColumns, std::size(kBlocksColumns)},
    {"SetBlock", "Содержимое минилистов", "FName,FNumber", TTableGroup::Minilists, kSetBlockColumns, std::size(kSetBlockColumns)},
    {"BlockShed", "Расписания минилистов", "FDate,FTime", TTableGroup::Minilists, kBlockShedColumns, std::size(kBlockShedColumns)},
    {"TextNet", "Сетка объявлений", "FTime", TTableGroup::Texts, kTextNetColumns, std::size(kTextNetColumns)},
    {"TextSet", "Расписание объявлений", "FDate,FTime,FNumber", TTableGroup::Texts, kTextSetColumns, std::size(kTextSetColumns)},
    {"Samples", "Образцы детектора", "FName", TTableGroup::MusicAndSchedule, kSamplesColumns, std::size(kSamplesColumns)},
    {"SetSampl", "Назначения образцов", "FNameBrd,FName", TTableGroup::MusicAndSchedule, kSetSamplColumns, std::size(kSetSamplColumns)},
    {"Rep_", "Отчеты о работе", "FDate,FTime", TTableGroup::None, kReportColumns, std::size(kReportColumns)},
    {"AdvNet", "Сетка рекламных блоков", "FDayOfWeek,FTime", TTableGroup::Advertising, kAdvNetColumns, std::size(kAdvNetColumns)},
    {"AdvShape", "Шаблоны блоков рекламы", "FName", TTableGroup::Advertising, kAdvShapeColumns, std::size(kAdvShapeColumns)},
    {"AdvBlock", "Рекламные блоки", "FDate,FTime,FNumber", TTableGroup::Advertising, kAdvBlockColumns, std::size(kAdvBlockColumns)},
    {"AdvStore", "Архив рекламы", "FDate,FTime,FNumber", TTableGroup::Advertising, kAdvBlockColumns, std::size(kAdvBlockColumns)},
    {"AdvRoll", "Рекламные ролики", "FName", TTableGroup::Advertising, kAdvRollColumns, std::size(kAdvRollColumns)},
    {"AdvClient", "База клиентов", "FName", TTableGroup::Advertising, kAdvClientColumns, std::size(kAdvClientColumns)},
    {"AdvCost", "Расценки рекламы", "FName,FType", TTableGroup::Advertising, kAdvCostColumns, std::size(kAdvCostColumns)},
    {"AdvAgent", "Рекламных агентов", "FName", TTableGroup::Advertising, kAdvAgentColumns, std::size(kAdvAgentColumns)},
    {"AdvOrder", "База заказов", "FYear,FOrder", TTableGroup::Advertising, kAdvOrderColumns, std::size(kAdvOrderColumns)},
    {"ExclusionDays", "Дни исключений", "FStartDate,FStartTime", TTableGroup::MusicAndSchedule, kExclusionDaysColumns, std::size(kExclusionDaysColumns)},
    {"AdvAddShape", "Шаблоны добивок", "FName", TTableGroup::Advertising, kAdvAddShapeColumns, std::size(kAdvAddShapeColumns)},
    {"AdvAddHard", "Жесткие добивки", "FDate,FTime,FNumber", TTableGroup::Advertising, kAdvAddHardColumns, std::size(kAdvAddHardColumns)},
    {"AdvStarts", "База влетов", "FGroup,FName", TTableGroup::Advertising, kAdvStartsColumns, std::size(kAdvStartsColumns)},
    {"AdvEnds", "База вылетов", "FGroup,FName", TTableGroup::Advertising, kAdvStartsColumns, std::size(kAdvStartsColumns)},
    {"AdvFrees", "База пустышек", "FGroup,FName", TTableGroup::Advertising, kAdvStartsColumns, std::size(kAdvStartsColumns)},
    {"AdvAdds", "Добивки блоков", "FGroup,FName", TTableGroup::Advertising, kAdvStartsColumns, std::size(kAdvStartsColumns)},
    {"InfoRolls", "Инфо роликов", "FGroup,FName", TTableGroup::MusicAndSchedule, kInfoRollsColumns, std::size(kInfoRollsColumns)},
    {"Underlays", "База подложек", "FGroup,FName", TTableGroup::MusicAndSchedule, kInfoRollsColumns, std::size(kInfoRollsColumns)},
    {"Effects", "База эффектов", "FGroup,FName", TTableGroup::MusicAndSchedule, kInfoRollsColumns, std::size(kInfoRollsColumns)},
};

}  // namespace

// Looks the text up by position and needs no catalogue entry. The result is a new string on each
// call, so the caller may append it to a statement or change it.
std::string TableFieldSqlType(uint8_t typeCode)
{
    // The texts follow the numeric order of the type codes and not the order of sizes: char(16)
    // stands after char(192) because tcChar16 is 10 and tcChar192 is 9. A new code needs its text
    // at the same index; a missing one would leave a null pointer here.
    static const char* const kSqlTypes[tcTypeCodeCount] = {
        "AutoInc", "Boolean", "Numeric(10,2)", "DATE", "TIME", "Char(32)", "Char(40)",
        "Char(64)", "char(128)", "char(192)", "char(16)", "SMALLINT", "INTEGER", "FLOAT",
        "char(160)"};
    // The bound is checked before the array is read. Code 14 gives "char(160)", while 15 and above
    // give an empty string, which a caller must handle before building a statement.
    return typeCode < tcTypeCodeCount ? kSqlTypes[typeCode] : std::string();
}

// Builds a fresh descriptor on each call, so two calls with the same number give independent
// objects. Holding on to a descriptor also keeps the AdvShape order that applied when it was made,
// even if the program kind changes later.
std::unique_ptr<TTableDescriptor> GetTableDescriptor(int number)
{
    // The number is signed, so negative values need their own test. Without this check -1 or 47
    // would read outside kCatalogue; callers have to compare the result with nullptr before using
    // it.
    if (number < 0 || number >= kTableCount)
        return nullptr;
    // Only a reference to the constant row is taken. The assignments below copy its texts into
    // strings, so nothing in the descriptor points back into the catalogue.
    const TCatalogueEntry& entry = kCatalogue[number];
    auto descriptor = std::make_unique<TTableDescriptor>();
    descriptor->name = entry.name;
    descriptor->description = entry.description;
    descriptor->key = entry.key;
    descriptor->group = entry.group;
    // The column count is known in advance, so the vector allocates once instead of growing while
    // the loop appends; for BaseSong that is room for 37 columns.
    descriptor->fields.reserve(entry.columnCount);
    for (size_t i = 0; i < entry.columnCount; ++i) {
        const TColumn& column = entry.columns[i];
        // Going through AddTableField applies the length limits to catalogue columns as well. The
        // loop appends in list order, which the positional swaps below depend on.
        AddTableField(descriptor->fields, column.name, column.typeCode, column.defaultValue);
    }
    // The studio's copy of AdvShape orders its third to sixth columns FPreload, FFollow,
    // FAddReserv, FWaitTime; the structure check compares by name, so either program
    // accepts the other's table.
    if (number == kAdvShapeTable && !IsOfficeProgram()) {
        // Office order from the third column: FFollow, FPreload, FWaitTime, FAddReserv.
        std::vector<TTableFieldDef>& fields = descriptor->fields;
        // Whole definitions change places, so each column keeps its type and default: index 2 goes
        // from FFollow, a SMALLINT, to FPreload, a TIME. The second swap works on a separate pair,
        // so the order of the two does not matter. Indexes 0, 1 and 6 to 31 stay put, and only
        // this descriptor is affected, not the shared list.
        std::swap(fields[2], fields[3]);
        std::swap(fields[4], fields[5]);
    }
    // Ownership passes to the caller, and the descriptor is released with the pointer even if
    // FreeTableDescriptor is never called.
    return descriptor;
}

// Takes the pointer by reference so that the caller's own variable is emptied along with the
// release. Plain pointers or references taken from the descriptor earlier, such as one to its
// fields, are invalid afterwards.
void FreeTableDescriptor(std::unique_ptr<TTableDescriptor>& descriptor)
{
    descriptor.reset();
}

// Works on any field list, not just one from the catalogue. It does not look for duplicates, so
// adding a name twice gives two columns, and two long names that share their first 20 characters
// become equal.
void AddTableField(std::vector<TTableFieldDef>& fields, const std::string& name,
                   uint8_t typeCode, const std::string& defaultValue)
{
    // The braces follow the member order of TTableFieldDef: name, type code, default. The type
    // code is stored unchecked, so a value of 15 or more is kept and later yields an empty text
    // from TableFieldSqlType.
    fields.push_back({CharLeft(name, 20), typeCode, CharLeft(defaultValue, 32)});
}
