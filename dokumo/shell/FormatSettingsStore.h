// The per-format settings of a job (HTML, Excel, EPUB, image) kept between
// runs in the user's Config.ini: one section per setting object, named as
// the job names it ("ExcelSetting" ...), one key per published property.
//
// UI thread only.
#pragma once

class TDokumoProj;
class TIniFile;

// Reads the file as it is now and sets every property that has a readable
// value; a missing key or a value of the wrong kind keeps the property as
// it is (the default for a fresh job).
void LoadFormatSettings(TIniFile& ini, TDokumoProj& job);

// Writes every property of the four settings in one write of the whole
// file. Raises EDokumoError "Unable to write to %s"; the file is then
// unchanged.
void SaveFormatSettings(TIniFile& ini, const TDokumoProj& job);
