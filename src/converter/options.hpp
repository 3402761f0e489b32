#pragma once
// The options of a conversion: the controls of the main window with their
// initial states, plus where the workbook goes.
#include <string>

#include "platform/regional.hpp"

namespace lv {

struct ConverterOptions {
    bool onlyShortTexts = false;     // "nur Kurztexte exportieren"
    bool exportNotes = false;        // "den Hinweistext exportieren"
    bool logFaultyLines = true;      // "fehlerhafte Zeilen protokollieren und filtern"
    bool roundPrices = true;         // "berechnete Preise auf 2 Nachkommastellen runden"
    bool subtotalSheet = false;      // "Tabellenblatt mit Zwischensummen erstellen"
    bool calculationColumns = true;  // "Vorlage mit Kalkulationsspalten verwenden"
    // Rows below the bill where the bidder gives a discount on the whole bid
    // (in percent or as an amount), with the sums before and after it.
    bool discountRows = false;

    // Output: empty = "NAME.xlsx" beside the input (first free name).
    std::string outputPath;
    bool overwrite = false;  // replace an existing outputPath
    // Off while more files of one batch call follow: the final messages then
    // do not say that the program ends.
    bool programEndsAfterRun = true;

    RegionalSettings regional = RegionalSettings::german();

    // The rows a sheet holds (Excel's 1,048,576; fewer in tests).
    int sheetRows = 1048576;
};

}  // namespace lv
